# The two commands of the README, and a few more for developers.
#   make run    installs what is missing, builds, opens the editor on the samples
#   make test   installs what is missing, builds with sanitizers, runs every test

BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local

.PHONY: all deps build test run bench fuzz install screenshots format format-check clean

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

run: build
	@scripts/run-samples.sh $(BUILD)

# Lays out every C++ file as .clang-format says; make test fails while one
# differs, so the file stays the description of the code's style.
format: deps
	@scripts/format.sh

format-check: deps
	@scripts/format.sh --check

# Redraws docs/editor.png, docs/editor-help.png and docs/viewer.png through
# the script driver.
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

clean:
	rm -rf $(BUILD) build-release build-fuzz
