#!/usr/bin/env python3
"""The installed tree as a program outside the source tree uses it: `cmake --install` into a
temporary prefix, every installed header compiled on its own (and none internal), examples/embed built there with
find_package (and the fountain again with pkg-config), both run without APE_PLUGIN_DIR, and
their pictures checked: 640x360, not blank, the fountain made in code equal to the installed
ape-render's built-in fountain at 2 s, the particles drawn over the program's own picture."""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

from PIL import Image, ImageChops

SIZE = (640, 360)


def run(*command, **kwargs):
    result = subprocess.run(command, capture_output=True, text=True, **kwargs)
    if result.returncode != 0:
        sys.exit(f"failed ({result.returncode}): {' '.join(command)}\n{result.stdout}{result.stderr}")
    return result.stdout


def picture(path):
    if not os.path.isfile(path):
        sys.exit(f"{path} was not written")
    image = Image.open(path).convert("RGB")
    if image.size != SIZE:
        sys.exit(f"{path} is {image.size}, expected {SIZE}")
    return image


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--compiler", required=True)
    parser.add_argument("--flags", default="")  # for the compiler and linker, e.g. sanitizers
    args = parser.parse_args()
    flags = args.flags.split()
    env = {k: v for k, v in os.environ.items() if k != "APE_PLUGIN_DIR"}
    with tempfile.TemporaryDirectory(prefix="ape-embed-") as tmp:
        prefix, out = os.path.join(tmp, "prefix"), os.path.join(tmp, "out")
        run("cmake", "--install", args.build, "--prefix", prefix)
        include = os.path.join(prefix, "include", "ape-particles")
        headers = [os.path.relpath(os.path.join(d, f), include)
                   for d, _, files in os.walk(include) for f in files]
        for header in headers:
            with open(os.path.join(include, header)) as text:
                if text.readline().startswith("// Internal to"):
                    sys.exit(f"the internal {header} is installed")
            run(args.compiler, "-std=c++20", "-fsyntax-only", "-Wall", "-Wextra", "-Werror", *flags,
                "-I", include, "-x", "c++", "-", input=f'#include "{header}"\n')
        source = os.path.join(tmp, "embed")
        shutil.copytree(os.path.join(args.source, "examples", "embed"), source,
                        ignore=shutil.ignore_patterns("tests"))
        build = os.path.join(tmp, "build")
        run("cmake", "-S", source, "-B", build, f"-DCMAKE_PREFIX_PATH={prefix}",
            f"-DCMAKE_CXX_COMPILER={args.compiler}", f"-DCMAKE_CXX_FLAGS={args.flags}",
            f"-DCMAKE_EXE_LINKER_FLAGS={args.flags}")
        run("cmake", "--build", build)
        os.makedirs(out)

        fountain = os.path.join(out, "fountain.png")
        said = run(os.path.join(build, "fountain"), fountain, env=env, cwd=out)
        plugins = os.path.join(prefix, "lib", "ape-particles", "plugins")
        if f"with the plug-ins of {plugins}:" not in said:
            sys.exit(f"fountain did not load the installed plug-ins ({plugins}): {said}")
        run(os.path.join(prefix, "bin", "ape-render"), "--at", "2", "--quiet", "--out",
            os.path.join(out, "render"), env=env, cwd=out)
        made = picture(fountain)
        if ImageChops.difference(made, picture(os.path.join(out, "render", "frame_0060.png"))).getbbox():
            sys.exit("the fountain made in code differs from ape-render's built-in fountain at 2 s")
        if len(made.getcolors(1 << 24)) < 100:
            sys.exit("fountain.png is nearly blank")

        pc_env = dict(env, PKG_CONFIG_PATH=os.path.join(prefix, "lib", "pkgconfig"))
        pc_flags = run("pkg-config", "--cflags", "--libs", "ape-particles", env=pc_env).split()
        by_pkg_config = os.path.join(out, "fountain-pc")
        run(args.compiler, "-std=c++20", *flags, os.path.join(source, "fountain.cpp"), "-o",
            by_pkg_config, *pc_flags)
        run(by_pkg_config, os.path.join(out, "pc.png"), env=env, cwd=out)
        if ImageChops.difference(made, picture(os.path.join(out, "pc.png"))).getbbox():
            sys.exit("the fountain linked through pkg-config draws another picture")

        own = os.path.join(out, "own.png")
        scene = os.path.join(prefix, "share", "ape-particles", "scenes", "campfire.json")
        run(os.path.join(build, "own_context"), scene, own, env=env, cwd=out)
        image = picture(own)
        sky = image.getpixel((5, 5))  # the program's own clear colour, untouched by the scene
        if sky != (13, 15, 41):
            sys.exit(f"own_context's own background is {sky}, expected (13, 15, 41)")
        flames = sum(1 for r, g, b in image.getdata() if r > 200 and g > 80)
        if flames < 500:
            sys.exit(f"own_context shows {flames} bright flame pixels, expected the campfire")
    print(f"installed {len(headers)} headers; both examples built, ran and drew")


if __name__ == "__main__":
    main()
