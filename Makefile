# Thin wrapper over CMake presets: the commands the README names.
PRESET ?= default
BUILD_DIR := build
PREFIX ?= /usr/local
# `make install DESTDIR=/tmp/stage` stages the install: make hands DESTDIR to cmake --install.

.PHONY: all deps test-deps configure build demo test test-windows bench install package clean

all: build

deps:
	@scripts/install-deps

test-deps:
	@scripts/install-deps --test

configure: deps
	@cmake --preset $(PRESET) >/dev/null

build: configure
	@cmake --build --preset $(PRESET)

demo: configure
	@cmake --build --preset $(PRESET) --target vantrel vantrel-sim-macos vantrel-sim-windows vantrel_fakes make_demo_fixture
	@scripts/demo

test: test-deps build
	@ctest --preset $(PRESET)

# Cross-builds vantrel.exe with MinGW-w64 and runs the suite under Wine (build/windows).
test-windows:
	@scripts/install-deps-windows
	@scripts/test-windows

bench: configure
	@cmake --build --preset $(PRESET) --target vantrel vantrel_benchmarks vantrel_fakes make_bench_fixture
	@scripts/bench

install: deps
	@cmake --preset release >/dev/null
	@cmake --build --preset release
	@cmake --install $(BUILD_DIR)/release --prefix $(PREFIX)

# The Debian package (binary, manual page, completions, desktop entry) in build/release/.
package: deps
	@cmake --preset release >/dev/null
	@cmake --build --preset release
	@cd $(BUILD_DIR)/release && cpack

clean:
	@rm -rf $(BUILD_DIR)
