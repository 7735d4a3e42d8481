# SPDX-License-Identifier: Apache-2.0
# Two commands do all the set-up on a fresh Debian 12 machine:
#   make run    install what is missing, build, start the program
#   make test   install what is missing, build, run every test
# Further targets: build, package, test-asan, test-tsan, check-thread-safety, bench, format,
# format-check, clean.
#   make check-thread-safety   build-tsa/ built with clang, whose -Wthread-safety
#                              checks the lock annotations (src/toolkit/mutex.h)
#   make package        the Debian package $(BUILD)/xiti_<version>_<arch>.deb
#   make windows        build-windows/习题.exe and xiti.exe, tests, portable zip
#                       build-windows/xiti-<version>-windows-x64.zip, cross-built with mingw-w64
#   make test-windows   those tests under Wine (scripts/test-windows.sh), then the
#                       window's under Xvfb with screenshots (scripts/test-windows-window.sh)

BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
# Every build of ours stops at a compiler warning.
STRICT = -DXITI_WARNINGS_AS_ERRORS=ON

.PHONY: all deps build run test package test-asan test-tsan check-thread-safety bench clean \
	format format-check windows test-windows

all: build

deps:
	@scripts/install-deps.sh

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja $(STRICT) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@scripts/run-window.sh $(BUILD)/src/cli/xiti

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 300

# The .deb from the build above, and beside it the debug symbols of its
# programs ($(BUILD)/xiti.debug, $(BUILD)/xiti-window.debug).
package: build
	cmake --build $(BUILD) --target package

test-asan: deps
	cmake -S . -B build-asan -G Ninja $(STRICT) -DCMAKE_BUILD_TYPE=Debug -DXITI_SANITIZE=address -DXITI_BUILD_BENCH=OFF
	cmake --build build-asan -j $(JOBS)
	cd build-asan && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS) --timeout 600

test-tsan: deps
	cmake -S . -B build-tsan -G Ninja $(STRICT) -DCMAKE_BUILD_TYPE=Debug -DXITI_SANITIZE=thread -DXITI_BUILD_BENCH=OFF
	cmake --build build-tsan -j $(JOBS)
	cd build-tsan && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$(CURDIR)/scripts/tsan.supp" \
	  ctest --output-on-failure -j $(JOBS) --timeout 600

# Every member marked XITI_GUARDED_BY touched only with its mutex held:
# clang checks it while compiling the programs, the window and the tests'
# helpers (the tests themselves and the benchmarks add nothing to check).
check-thread-safety: deps
	cmake -S . -B build-tsa -G Ninja $(STRICT) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
	  -DXITI_BUILD_TESTS=ON -DXITI_BUILD_BENCH=OFF
	cmake --build build-tsa -j $(JOBS) --target xiti xiti_test_support xiti_test_http_server \
	  xiti_app_test_support

bench: build
	@scripts/run-benchmarks.sh $(BUILD)

# The Windows programs: static 习题.exe (the window) and xiti.exe (the command
# line, which also opens the window without a command), the tests and the
# portable zip,
# cross-built for Windows 7 SP1 and later.
windows:
	@scripts/install-deps.sh windows
	cmake -S . -B build-windows -G Ninja $(STRICT) -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DXITI_BUILD_APP=OFF -DXITI_BUILD_BENCH=OFF
	cmake --build build-windows -j $(JOBS)
	@scripts/check-windows-imports.sh build-windows/src/cli/xiti.exe
	@scripts/check-windows-imports.sh build-windows/src/cli/习题.exe

# The headless tests first, then the window's on a private X server with its
# screenshots (build-windows/screenshots).
test-windows: windows
	@scripts/test-windows.sh build-windows
	@scripts/test-windows-window.sh build-windows

clean:
	rm -rf $(BUILD) build-asan build-tsan build-tsa build-windows

# Every C++ file of ours, formatted by .clang-format.
FORMAT_FILES = $(shell git ls-files -- 'src/*.cpp' 'src/*.h' 'bench/*.cpp' 'bench/*.h' 'fuzz/*.cpp' 'fuzz/*.h' 'tests/*.cpp' 'tests/*.h')

format: deps
	clang-format -i $(FORMAT_FILES)

format-check: deps
	clang-format --dry-run --Werror $(FORMAT_FILES)
