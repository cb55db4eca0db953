# Thin wrapper around CMake: `make` builds, `make play` starts a local call,
# `make test` runs every test, `make bench` prints the performance figures, `make dict`
# rebuilds the shipped dictionary data/dict (DICT_OPTS passes options to tools/builddict.py),
# `make deb` builds the Debian package into BUILD/package/.
BUILD   ?= build
JOBS    ?= $(shell nproc)
PREFIX  ?= /usr/local
DESTDIR ?=
DICT_OPTS ?=
# Warnings are errors in every build of `make`; WERROR=OFF relaxes that for another compiler.
WERROR  ?= ON

.PHONY: all build deps play check lint test test-asan test-clang bench dict fuzz install deb clean

all: build

deps:
	@bash tools/install-deps.sh

# CMake's own progress lines are left out; its warnings and errors still show.
$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) --log-level=WARNING -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=$(PREFIX) \
		-DVEXLO_WERROR=$(WERROR)

# A build directory made with another WERROR is configured again, so the flag always holds.
build: $(BUILD)/CMakeCache.txt
	@grep -qx 'VEXLO_WERROR:BOOL=$(WERROR)' $(BUILD)/CMakeCache.txt || \
		cmake -S . -B $(BUILD) --log-level=WARNING -DVEXLO_WERROR=$(WERROR)
	cmake --build $(BUILD) -j $(JOBS)

# Only the two programs a call runs, without gmake's directory lines.
play: deps $(BUILD)/CMakeCache.txt
	@cmake --build $(BUILD) -j $(JOBS) --target vexlo vexldat -- --no-print-directory
	@bash tools/play.sh $(BUILD)

# A test tree with no test in it (GoogleTest not found, say) is a failure, not a pass.
CTEST = ctest --output-on-failure --no-tests=error -j $(JOBS)

# The unit tests alone: no package installs, no black-box calls, no sanitizer build.
check: build
	cd $(BUILD) && $(CTEST) -E '^(blackbox|fuzz)\.'

test: deps build
	$(MAKE) lint
	cd $(BUILD) && $(CTEST)
	$(MAKE) test-clang
	$(MAKE) test-asan

# The tree against .clang-format's layout and .clang-tidy's checks (the build's compile commands).
lint: build
	bash tools/tidy.sh $(BUILD)

# The unit tests built by clang 14 as well, warnings as errors too: what one compiler lets
# through the other may not.
test-clang:
	cmake -S . -B $(BUILD)-clang -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
		--log-level=WARNING -DVEXLO_WERROR=$(WERROR) >/dev/null
	cmake --build $(BUILD)-clang -j $(JOBS) --target vexlo_tests
	cd $(BUILD)-clang && $(CTEST) -E '^(blackbox|fuzz|layout)'

# The same suite under AddressSanitizer and UndefinedBehaviorSanitizer; of the black-box tests,
# the bad-input ones run there too, against the sanitizer build's vexlo and vexldat.
test-asan:
	cmake -S . -B $(BUILD)-asan -DCMAKE_BUILD_TYPE=Debug -DVEXLO_SANITIZE=ON -DVEXLO_WERROR=$(WERROR) >/dev/null
	cmake --build $(BUILD)-asan -j $(JOBS)
	cd $(BUILD)-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
		$(CTEST) -E '^blackbox\.'
	cd $(BUILD)-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
		$(CTEST) -R '^blackbox\.test_badinput_'

bench: deps
	@JOBS=$(JOBS) bash tools/bench.sh

# The installer also brings the npm word lists the builder reads up to their lockfile.
dict: deps
	python3 tools/builddict.py $(DICT_OPTS)

# Coverage-guided fuzzing of every reader of outside input, FUZZ_SECONDS per target, in a clang
# build of its own (the corpora are replayed by `make test` in every build).
FUZZ_SECONDS ?= 60
fuzz: deps
	cmake -S . -B $(BUILD)-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
		-DVEXLO_FUZZ=ON -DVEXLO_WERROR=OFF >/dev/null
	cmake --build $(BUILD)-fuzz -j $(JOBS) --target vexlo_fuzzers
	bash tools/fuzz.sh $(BUILD)-fuzz $(FUZZ_SECONDS)

install: build
	cmake -S . -B $(BUILD) -DCMAKE_INSTALL_PREFIX=$(PREFIX) >/dev/null
	DESTDIR=$(DESTDIR) cmake --install $(BUILD)

# The package installs under /usr whatever PREFIX is; CPack stages it inside BUILD/package.
deb: build
	cd $(BUILD) && cpack -G DEB -B $(abspath $(BUILD))/package
	@ls $(BUILD)/package/*.deb

clean:
	rm -rf $(BUILD) $(BUILD)-asan $(BUILD)-clang build-release
