"""The build step of the Python package tavex (see pyproject.toml).

The package is the pure Python files of python/tavex with the compiled part, the module and
the host libraries they need beside them, as a CMake build gathers them (the target
tavex_python_package, in BUILD/python-package/tavex). With TAVEX_BUILD_DIR naming a build
folder that has them, they are taken from there; otherwise CMake configures and builds
them in build-python/cmake here. setuptools' own work goes below the same folder, so the
source tree stays as it was.
"""

import os
import re
import shutil
import subprocess
import sys
import sysconfig

from setuptools import Distribution, setup
from setuptools.command.build_py import build_py

HERE = os.path.dirname(os.path.abspath(__file__))
STAGE = os.path.join("python-package", "tavex")


def version():
    with open(os.path.join(HERE, "CMakeLists.txt"), encoding="utf-8") as cmake_lists:
        return re.search(r"project\(tavex VERSION ([0-9.]+)", cmake_lists.read()).group(1)


def chosen_build():
    folder = os.environ.get("TAVEX_BUILD_DIR")
    return os.path.abspath(folder) if folder else None


def work_folder():
    build = chosen_build()
    folder = os.path.join(build, "python-setup") if build else os.path.join(HERE, "build-python")
    os.makedirs(folder, exist_ok=True)
    return folder


def cmake_build(folder):
    """Configures and builds the package's binaries in folder with this interpreter."""
    cmake = shutil.which("cmake")
    if cmake is None:
        sys.exit("tavex: building the package needs CMake (and a C++20 compiler, Python's "
                 "development files and numpy), or TAVEX_BUILD_DIR naming a build folder "
                 "that has it")
    subprocess.check_call([cmake, "-S", HERE, "-B", folder, "-DCMAKE_BUILD_TYPE=Release",
                           "-DTAVEX_TESTS=OFF", "-DTAVEX_OCTAVE=OFF", "-DTAVEX_MAN=OFF",
                           "-DPython3_EXECUTABLE=" + sys.executable])
    subprocess.check_call([cmake, "--build", folder, "--target", "tavex_python_package",
                           "-j", str(os.cpu_count() or 1)])


class BuildWithBinaries(build_py):
    """The pure Python files as setuptools copies them, then the binaries of a build."""

    def run(self):
        super().run()
        build = chosen_build()
        if build is None:
            build = os.path.join(work_folder(), "cmake")
            cmake_build(build)
        stage = os.path.join(build, STAGE)
        extension = "_tavex" + sysconfig.get_config_var("EXT_SUFFIX")
        if not os.path.isfile(os.path.join(stage, extension)):
            sys.exit("tavex: %s has no %s: build the target tavex_python_package there "
                     "for this interpreter (%s)" % (stage, extension, sys.executable))
        target = os.path.join(self.build_lib, "tavex")
        for name in sorted(os.listdir(stage)):
            shutil.copy2(os.path.join(stage, name), os.path.join(target, name))


class WithBinaries(Distribution):
    """A package with compiled parts: its wheel is for this interpreter and platform."""

    def has_ext_modules(self):
        return True


work = os.path.relpath(work_folder(), HERE)
setup(
    version=version(),
    packages=["tavex"],
    package_dir={"tavex": "python/tavex"},
    distclass=WithBinaries,
    cmdclass={"build_py": BuildWithBinaries},
    options={"build": {"build_base": os.path.join(work, "build")},
             "egg_info": {"egg_base": work}},
    zip_safe=False,
)
