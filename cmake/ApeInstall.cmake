# What `cmake --install` and `cpack` put where. Two components: "runtime" (programs, shared
# libraries, plug-ins, docs, example scenes) and "development" (public headers, static libraries,
# the CMake package and the pkg-config file). Every installed library joins one export set, so
# that find_package(ape-particles CONFIG) gives ape-particles::<name> for each.
set(APE_EXPORT_SET ${APE_PACKAGE}-targets)

# ape_install_library(<target> <export name>): a library of the host or the tools. Shared ones
# find their neighbours and the plug-ins from where they are installed.
function(ape_install_library target export_name)
  set_target_properties(${target} PROPERTIES EXPORT_NAME ${export_name}
    INSTALL_RPATH "$ORIGIN;$ORIGIN/${APE_INSTALL_PLUGIN_SUBDIR}")
  install(TARGETS ${target} EXPORT ${APE_EXPORT_SET}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
    INCLUDES DESTINATION ${APE_INSTALL_INCLUDEDIR})
endfunction()

# A channel plug-in, into the plug-in folder, exported as its target name without "ape_"
# (ape-particles::emitter, ape-particles::envelope_storage...).
function(ape_install_plugin target)
  string(REGEX REPLACE "^ape_" "" export_name ${target})
  set_target_properties(${target} PROPERTIES EXPORT_NAME ${export_name})
  set_property(GLOBAL APPEND PROPERTY APE_PLUGIN_TARGETS ${target})
  install(TARGETS ${target} EXPORT ${APE_EXPORT_SET}
    LIBRARY DESTINATION ${APE_INSTALL_PLUGINDIR} COMPONENT runtime)
endfunction()

# A program, into bin/, finding the libraries and plug-ins it links from there.
function(ape_install_program target)
  set_target_properties(${target} PROPERTIES
    INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR};$ORIGIN/../${APE_INSTALL_PLUGINDIR}")
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
endfunction()

# ape_public_headers(<headers...>): the entry points of the public API, relative to the source
# root. They and every header they include are installed; an internal header ("// Internal to"
# on its first line) reached from them stops the configuration.
function(ape_public_headers)
  set_property(GLOBAL APPEND PROPERTY APE_PUBLIC_HEADERS ${ARGN})
endfunction()

# The entry headers and everything they include, in the order found.
function(ape_header_closure out)
  set(queue ${ARGN})
  set(seen)
  while(queue)
    list(POP_FRONT queue header)
    if(header IN_LIST seen)
      continue()
    endif()
    set(path ${CMAKE_SOURCE_DIR}/${header})
    if(NOT EXISTS ${path})
      message(FATAL_ERROR "Public header ${header} (or one it includes) does not exist")
    endif()
    set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${path})
    file(STRINGS ${path} first_line LIMIT_COUNT 1)
    if(first_line MATCHES "^// Internal to")
      message(FATAL_ERROR "${header} is internal but a public header includes it")
    endif()
    list(APPEND seen ${header})
    file(STRINGS ${path} includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"([^\"]+)\".*" "\\1" included "${line}")
      list(APPEND queue ${included})
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# Installs the headers, the export set with the package's config files, the pkg-config file,
# the docs and the example scenes. Called once every target exists.
function(ape_install_package)
  get_property(entries GLOBAL PROPERTY APE_PUBLIC_HEADERS)
  ape_header_closure(headers ${entries})
  foreach(header IN LISTS headers)
    get_filename_component(folder ${header} DIRECTORY)
    install(FILES ${CMAKE_SOURCE_DIR}/${header}
      DESTINATION ${APE_INSTALL_INCLUDEDIR}/${folder} COMPONENT development)
  endforeach()

  install(EXPORT ${APE_EXPORT_SET} NAMESPACE ${APE_PACKAGE}::
    DESTINATION ${APE_INSTALL_CMAKEDIR} COMPONENT development)
  include(CMakePackageConfigHelpers)
  configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/ape-particles-config.cmake.in
    ${CMAKE_BINARY_DIR}/${APE_PACKAGE}-config.cmake
    INSTALL_DESTINATION ${APE_INSTALL_CMAKEDIR}
    PATH_VARS APE_INSTALL_PLUGINDIR)
  write_basic_package_version_file(${CMAKE_BINARY_DIR}/${APE_PACKAGE}-config-version.cmake
    COMPATIBILITY SameMinorVersion)
  install(FILES ${CMAKE_BINARY_DIR}/${APE_PACKAGE}-config.cmake
                ${CMAKE_BINARY_DIR}/${APE_PACKAGE}-config-version.cmake
    DESTINATION ${APE_INSTALL_CMAKEDIR} COMPONENT development)

  # The .pc file finds its prefix from where it lies, so that any install prefix works.
  file(RELATIVE_PATH APE_PC_TO_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
  string(REGEX REPLACE "/$" "" APE_PC_TO_PREFIX "${APE_PC_TO_PREFIX}")
  set(APE_PC_PLUGIN_LIBS "")
  get_property(plugins GLOBAL PROPERTY APE_PLUGIN_TARGETS)
  foreach(plugin IN LISTS plugins)
    get_target_property(name ${plugin} OUTPUT_NAME)
    string(APPEND APE_PC_PLUGIN_LIBS " -l:${name}.so")
  endforeach()
  if(TARGET apegl)
    set(APE_PC_HAVE_GL 1)
    set(APE_PC_GL_LIB -lapegl)
  else()
    set(APE_PC_HAVE_GL 0)
    set(APE_PC_GL_LIB "")
  endif()
  configure_file(${CMAKE_SOURCE_DIR}/cmake/ape-particles.pc.in
    ${CMAKE_BINARY_DIR}/${APE_PACKAGE}.pc @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/${APE_PACKAGE}.pc
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)

  set(docdir ${CMAKE_INSTALL_DATAROOTDIR}/doc/${APE_PACKAGE})
  install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${docdir} COMPONENT runtime)
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/ DESTINATION ${docdir}/docs COMPONENT runtime)
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/ DESTINATION ${docdir}/examples
    COMPONENT development PATTERN tests EXCLUDE)
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/scenes/
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/${APE_PACKAGE}/scenes COMPONENT runtime)
endfunction()
