# Debian packages through `cpack -G DEB` in the build folder: "ape-particles" (programs,
# libraries, plug-ins, docs, example scenes) and "ape-particles-dev" (headers, static libraries,
# the CMake package, the pkg-config file). The programs' library dependencies come from
# dpkg-shlibdeps; the OpenGL device also needs Mesa's EGL and DRI drivers, which no binary names.
set(CPACK_PACKAGE_NAME ${APE_PACKAGE})
set(CPACK_PACKAGE_VENDOR "Advanced Particle Emitter")
set(CPACK_PACKAGE_CONTACT "Advanced Particle Emitter maintainers <ape-particles@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "CPU particle emitter with its host, channels, renderer and live editor")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime development)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${APE_PACKAGE})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS "libegl-mesa0, libgl1-mesa-dri")
# The libraries and plug-ins the programs link lie in the package itself.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
    ${CMAKE_INSTALL_LIBDIR} ${APE_INSTALL_PLUGINDIR})
string(CONCAT CPACK_COMPONENT_RUNTIME_DESCRIPTION
    "ape-render, ape-studio, ape-demo and ape-links-doc, the host library Fernbeam, the OpenGL "
    "device, the emitter and channel plug-ins, the documents and the example scenes.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME ${APE_PACKAGE}-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
# string(CONCAT): two quoted pieces given to set() would make a list, and a ';' in the field.
string(CONCAT CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS
    "${APE_PACKAGE} (= ${PROJECT_VERSION}), libpng-dev, libgif-dev, libtinyobjloader-dev, "
    "libavcodec-dev, libavformat-dev, libavutil-dev, libswscale-dev")
string(CONCAT CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION
    "Headers, static scene and player libraries, the CMake package (find_package(ape-particles)) "
    "and the pkg-config file for programs that embed the emitter.")

include(CPack)
