# Thin wrapper over CMake presets: the commands the README names.
PRESET ?= default
BUILD_DIR := build
PREFIX ?= /usr/local
# Seconds each fuzz target runs for `make fuzz`, and for the smoke run inside `make test`.
FUZZ_SECONDS ?= 300
FUZZ_SMOKE_SECONDS ?= 20

.PHONY: all deps configure build demo test test-sanitize fuzz-build fuzz fuzz-smoke bench \
	install clean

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

# The normal suite first, then the same suite under ASan and UBSan, then a short fuzz run.
test: build
	@ctest --preset $(PRESET)
	@$(MAKE) --no-print-directory test-sanitize
	@$(MAKE) --no-print-directory fuzz-smoke

test-sanitize: deps
	@cmake --preset sanitize >/dev/null
	@cmake --build --preset sanitize
	@ctest --preset sanitize

fuzz-build: deps
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz

fuzz: fuzz-build
	@scripts/fuzz $(FUZZ_SECONDS)

fuzz-smoke: fuzz-build
	@scripts/fuzz $(FUZZ_SMOKE_SECONDS)

bench: configure
	@cmake --build --preset $(PRESET) --target vantrel vantrel_benchmarks vantrel_fakes
	@scripts/bench

install: deps
	@cmake --preset release >/dev/null
	@cmake --build --preset release
	@cmake --install $(BUILD_DIR)/release --prefix $(PREFIX)

clean:
	@rm -rf $(BUILD_DIR)
