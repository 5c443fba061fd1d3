# The two everyday commands: `make demo` and `make test`. Everything else
# (test-asan, fuzz, bench, install, package, windows) is listed in the README.
# Each checks first what it needs from the system (mk/prereqs.sh): as root
# with apt it installs what is missing, else it stops with the install command.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
PREREQS = MCS_GOAL="make $(or $(MAKECMDGOALS),all)" sh mk/prereqs.sh
# A build without the tests needs no GoogleTest.
BUILD_NEEDS = $(if $(findstring MCS_BUILD_TESTS=OFF,$(CMAKE_FLAGS)),tools,build)

.PHONY: all build demo test clean

all: build

# Tests on unless CMAKE_FLAGS turns them off: a folder that make demo
# configured without them gets them here.
build:
	@$(PREREQS) $(BUILD_NEEDS)
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DMCS_BUILD_TESTS=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

# The demo needs only the three programs, in the same folder as make build
# puts them: a fresh folder is configured without the tests (no GoogleTest
# needed), one configured already is kept as it is.
# The map and the page of the demo are tracked in docs/, which the README shows.
demo:
	@$(PREREQS) tools
	$(if $(wildcard $(BUILD)/CMakeCache.txt),,cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DMCS_BUILD_TESTS=OFF $(CMAKE_FLAGS))
	cmake --build $(BUILD) -j $(JOBS) --target mcsboot mcsdata mcsinfo
	sh examples/demo.sh $(BUILD)
	cp demo/map-example.svg demo/page-example.html docs/

# A build folder configured without the tests has none to run: that fails.
test:
	@$(PREREQS) test
	@$(MAKE) --no-print-directory build
	ctest --test-dir $(BUILD) --output-on-failure --no-tests=error -j $(JOBS)

# Every folder that a target of this Makefile or of mk/*.mk makes: each
# target's build folder (named by the variables of mk/*.mk, and any other
# build-* folder), the scratch folder of make demo and the bench's inputs.
CLEAN_DIRS = $(BUILD) demo bench/work $(ASAN_BUILD) $(BENCH_BUILD) $(FUZZ_BUILD) $(RELEASE_BUILD) \
             $(PKG_BUILD) $(REPRO_BUILD) $(ROBUST_BUILD) $(WIN_BUILD) $(wildcard build-*)
clean:
	rm -rf $(CLEAN_DIRS)

# Further targets, one file a concern: mk/*.mk
-include mk/*.mk
