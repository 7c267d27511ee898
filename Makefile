# Thin wrapper over CMake presets: the commands the README names.
PRESET ?= default
BUILD_DIR := build
PREFIX ?= /usr/local

.PHONY: all deps configure build demo test bench install clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake --preset $(PRESET) >/dev/null

build: configure
	@cmake --build --preset $(PRESET)

demo: configure
	@cmake --build --preset $(PRESET) --target vantrel vantrel-sim-macos vantrel-sim-windows vantrel_fakes make_demo_fixture
	@scripts/demo

test: build
	@ctest --preset $(PRESET)

bench: configure
	@cmake --build --preset $(PRESET) --target vantrel vantrel_benchmarks vantrel_fakes make_bench_fixture
	@scripts/bench

install: deps
	@cmake --preset release >/dev/null
	@cmake --build --preset release
	@cmake --install $(BUILD_DIR)/release --prefix $(PREFIX)

clean:
	@rm -rf $(BUILD_DIR)
