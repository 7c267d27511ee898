# Thin wrapper over CMake presets: the commands the README names.
PRESET ?= default
BUILD_DIR := build
PREFIX ?= /usr/local

.PHONY: all deps configure build demo test test-windows bench install clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake --preset $(PRESET) >/dev/null

build: configure
	@cmake --build --preset $(PRESET)

demo: configure
	@cmake --build --preset $(PRESET) --target vantrel vantrel-sim-macos vantrel-sim-windows vantrel_fakes
	@scripts/demo

test: build
	@ctest --preset $(PRESET)

# Cross-builds vantrel.exe with MinGW-w64 and runs the suite under Wine (build/windows).
test-windows:
	@scripts/install-deps-windows
	@scripts/test-windows

bench: configure
	@cmake --build --preset $(PRESET) --target vantrel vantrel_benchmarks vantrel_fakes
	@scripts/bench

install: deps
	@cmake --preset release >/dev/null
	@cmake --build --preset release
	@cmake --install $(BUILD_DIR)/release --prefix $(PREFIX)

clean:
	@rm -rf $(BUILD_DIR)
