#!/usr/bin/env python3
"""`cpack -G DEB` in a temporary folder, then the two packages' file lists (dpkg-deb -c) and
fields: the programs, libraries, plug-ins, docs and scenes in ape-particles, the public headers,
static libraries, CMake package and pkg-config file in ape-particles-dev, and dependencies that make the OpenGL device work on a fresh Debian 12."""
import argparse
import glob
import os
import re
import subprocess
import sys
import tempfile

GUID_PLUGIN = re.compile(r"^usr/lib/ape-particles/plugins/[0-9A-F-]{36}\.so$")
RUNTIME = ["usr/bin/ape-render", "usr/bin/ape-studio", "usr/bin/ape-demo", "usr/bin/ape-links-doc",
           "usr/lib/libFernbeam.so", "usr/lib/libapeplatform.so", "usr/lib/libapegl.so",
           "usr/share/doc/ape-particles/README.md",
           "usr/share/doc/ape-particles/docs/embedding.md",
           "usr/share/ape-particles/scenes/fountain.json"]
DEVELOPMENT = ["usr/include/ape-particles/player/particle_host.h",
               "usr/include/ape-particles/scene/scene_maker.h",
               "usr/lib/libapescene.a", "usr/lib/libapeplayer.a",
               "usr/lib/cmake/ape-particles/ape-particles-config.cmake",
               "usr/lib/pkgconfig/ape-particles.pc",
               "usr/share/doc/ape-particles/examples/embed/fountain.cpp"]
# Every dependency a program or plug-in needs at run time, and Mesa's drivers behind EGL.
RUNTIME_DEPENDS = ["libc6", "libstdc++6", "libembree3-3", "libpng16-16", "libgif7",
                   "libtinyobjloader2rc10", "libegl1", "libopengl0", "libegl-mesa0",
                   "libgl1-mesa-dri", "libturbojpeg0", "libavcodec59", "libavformat59",
                   "libavutil57", "libswscale6"]


def output(*command):
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout


def files(deb):
    return {line.split()[-1].lstrip("./") for line in output("dpkg-deb", "-c", deb).splitlines()
            if not line.endswith("/")}


def fail_if_missing(what, wanted, have):
    missing = [name for name in wanted if name not in have]
    if missing:
        sys.exit(f"{what} lacks {missing}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="ape-deb-") as tmp:
        output("cpack", "-G", "DEB", "-B", tmp, "--config",
               os.path.join(args.build, "CPackConfig.cmake"))
        runtime, = glob.glob(os.path.join(tmp, "ape-particles_*.deb"))
        development, = glob.glob(os.path.join(tmp, "ape-particles-dev_*.deb"))
        have, dev_have = files(runtime), files(development)
        fail_if_missing("ape-particles", RUNTIME, have)
        if sum(1 for name in have if GUID_PLUGIN.match(name)) != 6:
            sys.exit(f"ape-particles should hold the emitter and five channel plug-ins: {sorted(have)}")
        fail_if_missing("ape-particles-dev", DEVELOPMENT, dev_have)
        # A CMake list leaking into a field (its ';') makes the package uninstallable.
        for deb in (runtime, development):
            control = output("dpkg-deb", "-f", deb)
            if ";" in control:
                sys.exit(f"{os.path.basename(deb)} has a ';' in its control fields:\n{control}")
        depends = output("dpkg-deb", "-f", runtime, "Depends")
        names = {re.split(r"[ (]", part.strip())[0] for part in depends.split(",")}
        fail_if_missing("ape-particles's Depends", RUNTIME_DEPENDS, names)
        dev_depends = output("dpkg-deb", "-f", development, "Depends")
        if not dev_depends.startswith("ape-particles (= "):
            sys.exit(f"ape-particles-dev should depend on its own version of ape-particles: {dev_depends}")
    print(f"ape-particles: {len(have)} files, ape-particles-dev: {len(dev_have)} files; Depends: {depends.strip()}")


if __name__ == "__main__":
    main()
