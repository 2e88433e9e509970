# make run: build (release) and start the app. make test: build and run every test (with
# AddressSanitizer and UndefinedBehaviorSanitizer); it also compiles every benchmark and fuzz program. make bench: build and run the benchmark programs,
# then print one summary of them all. make fuzz: run every fuzz target for a while (clang and libFuzzer).
# make package: the Debian package of the release build (build/release/lumetra_VERSION_ARCH.deb);
# MAINTAINER="Name <address>" names who answers for it (default: DEBFULLNAME and DEBEMAIL).
# Each first installs whatever Debian packages are missing.
JOBS ?= $(shell nproc)
MAINTAINER ?=
CMAKE_GEN := -G Ninja

.PHONY: deps run build package test bench fuzz clean

deps:
	@scripts/install-deps

build: deps
	cmake -S . -B build/release $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DLUMETRA_BUILD_TESTS=OFF \
	  -DLUMETRA_PACKAGE_MAINTAINER='$(MAINTAINER)'
	cmake --build build/release --target lumetra -j $(JOBS)

run: build
	build/release/app/lumetra

# One package in the folder, so that the README's `apt install ./build/release/lumetra_*.deb` names
# this build's alone: each commit's package has a name of its own.
package: build
	cd build/release && rm -f lumetra_*.deb && cpack

test: deps
	cmake -S . -B build/test $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DLUMETRA_SANITIZE=ON -DLUMETRA_WERROR=ON
	cmake --build build/test -j $(JOBS)
	cd build/test && ctest --output-on-failure -j $(JOBS)

bench: deps
	cmake -S . -B build/bench $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DLUMETRA_BUILD_TESTS=OFF -DLUMETRA_BUILD_BENCH=ON
	cmake --build build/bench -j $(JOBS)
	scripts/run-benchmarks build/bench/bench/programs.txt

clean:
	rm -rf build

# make fuzz: every libFuzzer target (clang) for FUZZ_SECONDS each, from the seeds in fuzz/corpus.
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?=
fuzz:
	@scripts/install-deps fuzz
	CC=clang CXX=clang++ cmake -S . -B build/fuzz $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DLUMETRA_FUZZ=ON -DLUMETRA_BUILD_TESTS=OFF -DLUMETRA_BUILD_APP=OFF
	cmake --build build/fuzz --target fuzz_all -j $(JOBS)
	scripts/run-fuzz build/fuzz $(FUZZ_SECONDS) $(FUZZ_TARGETS)
