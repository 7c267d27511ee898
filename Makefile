# Thin wrapper over CMake presets: the commands README.md and CONTRIBUTING.md name.
PRESET ?= default
BUILD_DIR := build
PREFIX ?= /usr/local
# `make install DESTDIR=/tmp/stage` stages the install: make hands DESTDIR to cmake --install.
# Seconds each fuzz target runs for `make fuzz`, and for the smoke run inside `make test`.
FUZZ_SECONDS ?= 300
FUZZ_SMOKE_SECONDS ?= 10

.PHONY: all deps test-deps configure build demo test test-sanitize fuzz-build fuzz fuzz-smoke \
	test-windows package-windows test-macos package-macos bench install uninstall release package \
	package-extension dist dist-check clean

all: build

deps:
	@scripts/install-deps

test-deps:
	@scripts/install-deps test

configure: deps
	@cmake --preset $(PRESET) >/dev/null

build: configure
	@cmake --build --preset $(PRESET)

demo: configure
	@cmake --build --preset $(PRESET) --target vantrel vantrel-sim-macos vantrel-sim-windows vantrel_fakes make_demo_fixture
	@scripts/demo

# The normal suite first, then the same suite under ASan and UBSan, then a short fuzz run of
# the fuzz targets that the sanitizer build makes as well (one instrumented library for both).
test: test-deps build
	@ctest --preset $(PRESET)
	@$(MAKE) --no-print-directory test-sanitize
	@FUZZ_BUILD=build/sanitize scripts/fuzz $(FUZZ_SMOKE_SECONDS)

test-sanitize: test-deps
	@cmake --preset sanitize >/dev/null
	@cmake --build --preset sanitize
	@ctest --preset sanitize

fuzz-build: test-deps
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz

fuzz: fuzz-build
	@scripts/fuzz $(FUZZ_SECONDS)

fuzz-smoke: fuzz-build
	@scripts/fuzz $(FUZZ_SMOKE_SECONDS)

# Cross-builds vantrel.exe with MinGW-w64 and runs the suite under Wine (build/windows).
test-windows:
	@scripts/install-deps windows
	@scripts/test-windows

# Cross-builds the universal macOS binary with Zig and checks it and its package (build/macos).
test-macos:
	@scripts/install-deps macos
	@scripts/test-macos

# build/macos/vantrel-<version>-macos-universal.tar.gz: the binaries, manual page, completions,
# link handler sources, Finder's Quick Actions and install.sh.
package-macos:
	@scripts/install-deps macos
	@scripts/build-macos

# The Windows installer (MSI) and the portable zip, from the cross-built vantrel.exe, in
# build/windows/.
package-windows:
	@scripts/install-deps windows
	@scripts/package-windows

bench: configure
	@cmake --build --preset $(PRESET) --target vantrel vantrel-browser-host vantrel-sim-macos vantrel_benchmarks vantrel_fakes make_bench_fixture make_walk_fixture
	@scripts/bench

# Installs the release build (or, when there is none, the one `make` made) under PREFIX:
# scripts/install-build. Under `sudo` only the clone's owner builds; root just copies. A prefix
# inside the home folder (PREFIX=~/.local) takes the browser host's manifests into the user's
# own browser folders.
install:
	@scripts/install-build "$(PREFIX)"

# Removes what the `make install`s from this clone wrote, going by install_record.txt of its
# build (cmake/uninstall.cmake): each file still as that install left
# it, the browser host's manifests included, and the folders it created once empty; a staged
# install from its DESTDIR (recorded), never from the live system.
uninstall:
	@for dir in $(BUILD_DIR)/release $(BUILD_DIR); do \
	  if [ -f $$dir/install_record.txt ]; then \
	    exec cmake -D VANTREL_BUILD_DIR=$$dir -P cmake/uninstall.cmake; \
	  fi; \
	done; \
	echo "make uninstall: no install_record.txt in $(BUILD_DIR)/release or $(BUILD_DIR):" \
	  "nothing was installed from this clone" >&2; exit 1

# The release binary alone, in build/release: what `make install` and `make package` take.
release: deps
	@cmake --preset release >/dev/null
	@cmake --build --preset release

# The Debian package (binary, manual page, completions, desktop entry) in build/release/.
package: release
	@cd $(BUILD_DIR)/release && cpack

# The browser extension's zips (manifest.json at the root of each) in build/: the one to load
# unpacked in a Chromium-family browser or Firefox, the Chrome Web Store and Edge Add-ons one
# (no `key`) and the addons.mozilla.org one (its add-on ID: the manifest's; the build's
# VANTREL_FIREFOX_EXTENSION_ID goes into build/release's, which `make dist` ships).
package-extension:
	@scripts/package-extension $(BUILD_DIR)

# Every package of a release in build/dist/ (.deb, .msi, the Windows zip, the macOS tar.gz,
# the extension zip) with SHA256SUMS, the same files from the same commit: scripts/dist. Refused
# without the stores' extension IDs; `make dist DEVELOPMENT=1` builds a development set anyway.
dist:
	@scripts/dist $(if $(DEVELOPMENT),--development)

# Builds `make dist` twice from fresh clones in different folders and compares SHA256SUMS (slow).
dist-check:
	@scripts/dist-check

clean:
	@rm -rf $(BUILD_DIR)
