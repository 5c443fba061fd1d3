# make fuzz: builds the libFuzzer targets (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz and runs them all at once, each for
# FUZZ_SECONDS. New corpus entries go to build-fuzz/corpus/TARGET, crashes to
# build-fuzz/crashes/, each target's log to build-fuzz/logs/TARGET.log.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_CXX ?= clang++
FUZZ_TARGETS = fuzz_memory fuzz_userdata fuzz_merge_mcsboot fuzz_merge_mcsdata fuzz_sync
FUZZ_FLAGS ?=
# The targets work in a private folder of their own, so every path is absolute.
FUZZ_DIR = $(abspath $(FUZZ_BUILD))

.PHONY: fuzz fuzz-build
fuzz-build:
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=$(FUZZ_CXX) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DMCS_BUILD_FUZZERS=ON -DMCS_SANITIZE=ON -DMCS_BUILD_TESTS=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target $(FUZZ_TARGETS)

fuzz: fuzz-build
	@mkdir -p $(FUZZ_DIR)/logs $(FUZZ_DIR)/crashes
	@for t in $(FUZZ_TARGETS); do \
	  mkdir -p $(FUZZ_DIR)/corpus/$$t; \
	  $(FUZZ_DIR)/fuzz/$$t -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 -timeout=30 \
	    -dict=$(abspath fuzz/mcs.dict) -artifact_prefix=$(FUZZ_DIR)/crashes/$$t- $(FUZZ_FLAGS) \
	    $(FUZZ_DIR)/corpus/$$t $(abspath fuzz/corpus/$$t) > $(FUZZ_DIR)/logs/$$t.log 2>&1 & \
	  echo $$! > $(FUZZ_DIR)/logs/$$t.pid; \
	done; \
	failed=0; \
	for t in $(FUZZ_TARGETS); do \
	  if wait $$(cat $(FUZZ_DIR)/logs/$$t.pid); then r=ok; else r=FAILED; failed=1; fi; \
	  runs=$$(sed -n 's/^stat::number_of_executed_units: *//p' $(FUZZ_DIR)/logs/$$t.log); \
	  cov=$$(grep -o 'cov: [0-9]*' $(FUZZ_DIR)/logs/$$t.log | tail -1); \
	  echo "$$t: $$r, $${runs:-?} executions in $(FUZZ_SECONDS) s, $${cov:-cov: ?}"; \
	  if [ $$r = FAILED ]; then grep -E 'broken invariant|ERROR|SUMMARY|Test unit written' $(FUZZ_DIR)/logs/$$t.log; fi; \
	done; \
	exit $$failed
