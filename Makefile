# The two commands of the README, and a few more for developers.
#   make run    installs what is missing, builds, opens the editor on the samples
#   make test   installs what is missing, builds with sanitizers, runs every test

BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local

.PHONY: all deps build test run bench fuzz install uninstall screenshots format format-check clean

all: build

deps:
	@scripts/install-deps.sh

# The everyday build runs with AddressSanitizer and UndefinedBehaviorSanitizer,
# so that every test run checks memory use too.
$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DHELMET_SANITIZE=ON

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

test: build format-check
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# Builds only what it runs (the editor, the converter and the key list of
# its banner), so that the editor opens without waiting for the tests;
# make test builds the rest into the same folder.
run: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target helmed pcxhelm helmed_keys
	@scripts/run-samples.sh $(BUILD)

# Lays out every C++ file as .clang-format says; make test fails while one
# differs, so the file stays the description of the code's style.
format: deps
	@scripts/format.sh

format-check: deps
	@scripts/format.sh --check

# Redraws docs/editor.png, docs/editor-help.png and docs/viewer.png through
# the script driver, and docs/ramps.png with helmtool.
screenshots: build
	@scripts/make-screenshots.sh $(BUILD)

# Benchmarks want an optimised build without sanitizers.
bench: deps
	cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DHELMET_BENCH=ON -DHELMET_TESTS=OFF
	cmake --build build-release -j $(JOBS)
	bench/run.sh build-release

# Each fuzz target runs FUZZ_SECONDS from its seed corpus (clang, libFuzzer).
FUZZ_SECONDS ?= 60
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHELMET_FUZZ=ON -DHELMET_TESTS=OFF
	cmake --build build-fuzz -j $(JOBS) --target fuzz_targets
	scripts/fuzz.sh build-fuzz $(FUZZ_SECONDS)

install: deps
	cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DHELMET_TESTS=OFF
	cmake --build build-release -j $(JOBS)
	cmake --install build-release --prefix $(PREFIX)

# Removes what the last make install put in, as build-release's install
# manifest lists it, and the folders it made once they are empty.
uninstall:
	@test -f build-release/install_manifest.txt || \
	    { echo "uninstall: nothing was installed from build-release" >&2; exit 1; }
	cmake --build build-release --target uninstall

clean:
	rm -rf $(BUILD) build-release build-fuzz $(PACKAGE_BUILD)

# What a user downloads, in dist/, with the version of CMakeLists.txt:
#   make release        the Debian package, the source tarball, the Windows
#                       zip, the web site's tarball and SHA256SUMS
#                       (scripts/release.sh; the package is built in
#                       build-package, the zip and the site by make windows
#                       and make web)
#   make release-test   checks dist/ against SHA256SUMS and the builds it
#                       came from (scripts/test-downloads.sh), installs its
#                       package as a user would, runs the installed programs
#                       against this build's, asks lintian, removes it and
#                       checks that nothing is left (scripts/test-package.sh;
#                       needs root or sudo), then runs make test in the
#                       source tarball, unpacked outside git
#                       (scripts/test-source.sh)
PACKAGE_BUILD ?= build-package

.PHONY: release release-deps release-test

release-deps:
	@scripts/install-deps.sh release

release: deps release-deps
	rm -rf dist
	$(MAKE) windows web
	JOBS=$(JOBS) scripts/release.sh $(PACKAGE_BUILD) --windows --web $(WEB_BUILD)/site

release-test: build release-deps
	scripts/test-downloads.sh $(WINDOWS_BUILD) $(WEB_BUILD)/site
	scripts/test-package.sh $(BUILD)
	scripts/test-source.sh

# The cross builds. Each installs its packages, builds the libraries that
# Debian ships for Linux only (SDL2, libpng, zlib, GoogleTest) from Debian's
# sources into DIR/deps once, then configures and builds DIR:
#   make windows   build-windows/bin/*.exe (MinGW-w64; the tests run under Wine)
#                  and the zip in dist/; make windows-test runs its tests
#   make web       build-web/bin/*.js and *.wasm (emscripten; run under node)
#                  and the web page in build-web/site; make web-serve serves
#                  it on 127.0.0.1, make web-test runs the web leg
WINDOWS_BUILD ?= build-windows
WEB_BUILD ?= build-web

.PHONY: windows windows-deps windows-test web web-deps web-serve web-test web-bench clean-cross

windows-deps:
	@scripts/install-deps.sh windows
	scripts/build-cross-libs.sh mingw $(WINDOWS_BUILD)/deps

$(WINDOWS_BUILD)/CMakeCache.txt: | windows-deps
	cmake -S . -B $(WINDOWS_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	    -DHELMET_DEPS=$(abspath $(WINDOWS_BUILD))/deps -DCMAKE_BUILD_TYPE=Release

# The build lists each test program's tests by running it under Wine, so
# Wine's prefix is made first, once. Then the zip for Windows users:
# dist/helmet-toolset-VERSION-windows-x64.zip.
windows: windows-deps $(WINDOWS_BUILD)/CMakeCache.txt
	scripts/wine-run.sh --prefix $(WINDOWS_BUILD)/wine
	cmake --build $(WINDOWS_BUILD) -j $(JOBS)
	cmake --build $(WINDOWS_BUILD) --target windows_zip

# The Windows test leg (CI runs it after the Linux one): the unit tests
# built for Windows under Wine, then the end-to-end tests of a Linux build
# against the .exe files (scripts/windows-test.sh).
windows-test: deps windows
	scripts/windows-test.sh $(WINDOWS_BUILD) $(JOBS)

web-deps:
	@scripts/install-deps.sh web
	scripts/build-cross-libs.sh emscripten $(WEB_BUILD)/deps

$(WEB_BUILD)/CMakeCache.txt: | web-deps
	cmake -S . -B $(WEB_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/emscripten.cmake \
	    -DHELMET_DEPS=$(abspath $(WEB_BUILD))/deps -DCMAKE_BUILD_TYPE=Release -DHELMET_TESTS=OFF

web: web-deps $(WEB_BUILD)/CMakeCache.txt
	cmake --build $(WEB_BUILD) -j $(JOBS)

# The web leg: the tests against the programs under node, and the page in
# headless Chromium (scripts/web-test.sh).
web-test: deps web
	scripts/web-test.sh $(WEB_BUILD) $(JOBS)

# What the page transfers and how soon its first screen shows, in headless
# Chromium, against a minimal SDL2 page of the same emscripten measured in
# the same run (bench/web_page_bench.js, bench/minimal_page.cpp).
web-bench: web
	NODE_PATH=$$(scripts/web-tools.sh $(WEB_BUILD)) node bench/web_page_bench.js $(WEB_BUILD)/site

# The page on http://127.0.0.1:WEB_PORT/ until Ctrl-C (0: a free port).
WEB_PORT ?= 8000
web-serve: web
	node web/serve.js $(WEB_BUILD)/site $(WEB_PORT)

clean-cross:
	rm -rf $(WINDOWS_BUILD) $(WEB_BUILD) build-e2e dist
