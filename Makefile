# Two entry points for a newcomer: `make demo` and `make test`. Each installs what the
# machine lacks, configures and builds: the demo only what it runs (scripts/demo.sh), the
# tests everything. Other targets are for developers and CI.
BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: demo test build package asan-test bench fuzz format clean

demo:
	@scripts/demo.sh $(BUILD) $(JOBS)

build:
	@scripts/setup.sh build test
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVEX_OCTAVE=ON -DTAVEX_TESTS=ON $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j$(JOBS) -- --no-print-directory

# A Debian package of the full build (the Python package in, the Octave front end out),
# in $(BUILD)/.
package: build
	cd $(BUILD) && cpack -G DEB

test: build
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

asan-test:
	@scripts/setup.sh build test
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DTAVEX_SANITIZE=ON -DTAVEX_OCTAVE=OFF $(CMAKE_FLAGS) >/dev/null
	cmake --build $(ASAN_BUILD) -j$(JOBS) -- --no-print-directory
	cd $(ASAN_BUILD) && ctest --output-on-failure -j$(JOBS)

bench:
	@scripts/setup.sh build bench
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DTAVEX_BENCH=ON -DTAVEX_TESTS=OFF -DTAVEX_OCTAVE=ON >/dev/null
	cmake --build build-bench -j$(JOBS)
	bench/figures.sh build-bench
	bench/run.sh build-bench
	bench/check_files.sh build-bench
	bench/bulk_set.sh build-bench
	bench/octave.sh build-bench
	bench/python.sh build-bench

format:
	git ls-files '*.cpp' '*.hpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) build-bench
