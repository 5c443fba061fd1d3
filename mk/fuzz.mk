# make fuzz: builds the libFuzzer targets (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz and runs them all at once, each for
# FUZZ_SECONDS. New corpus entries go to build-fuzz/corpus/TARGET, crashes to
# build-fuzz/crashes/, each target's log to build-fuzz/logs/TARGET.log.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_CXX ?= clang++
FUZZ_TARGETS ?= fuzz_memory fuzz_userdata fuzz_merge_mcsboot fuzz_merge_mcsdata fuzz_sync fuzz_mcsinfo fuzz_elf
FUZZ_FLAGS ?= -max_len=8192 -len_control=10
# The targets work in a private folder of their own, so every path is absolute.
FUZZ_DIR = $(abspath $(FUZZ_BUILD))

.PHONY: fuzz fuzz-build
fuzz-build:
	@$(PREREQS) fuzz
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
	  if [ $$r = ok ]; then echo "$$t: ok, $${runs:-?} executions in $(FUZZ_SECONDS) s, $${cov:-cov: ?}"; \
	  else echo "$$t: FAILED after $${runs:-?} executions"; fi; \
	  if [ $$r = FAILED ]; then grep -E 'broken invariant|ERROR|SUMMARY|Test unit written' $(FUZZ_DIR)/logs/$$t.log; fi; \
	done; \
	exit $$failed

# make fuzz-coverage: replays the corpora that `make fuzz` grew in a build with
# source-based coverage (build-fuzz/cov) and prints the lines of the stage code
# that each target reached.
LLVM_COV ?= $(shell command -v llvm-cov-14 || command -v llvm-cov)
LLVM_PROFDATA ?= $(shell command -v llvm-profdata-14 || command -v llvm-profdata)
FUZZ_CORPUS ?= $(FUZZ_DIR)/corpus
COV_DIR = $(FUZZ_DIR)/cov
SRC_DIR = $(abspath .)

.PHONY: fuzz-coverage
fuzz-coverage:
	@$(PREREQS) coverage
	cmake -S . -B $(COV_DIR) -DCMAKE_CXX_COMPILER=$(FUZZ_CXX) -DCMAKE_BUILD_TYPE=Debug -DMCS_BUILD_FUZZERS=ON \
	  -DMCS_BUILD_TESTS=OFF "-DCMAKE_CXX_FLAGS=-fprofile-instr-generate -fcoverage-mapping" \
	  "-DCMAKE_EXE_LINKER_FLAGS=-fprofile-instr-generate"
	cmake --build $(COV_DIR) -j $(JOBS) --target $(FUZZ_TARGETS)
	@for t in $(FUZZ_TARGETS); do \
	  rm -f $(COV_DIR)/$$t.profraw; \
	  LLVM_PROFILE_FILE=$(COV_DIR)/$$t.profraw $(COV_DIR)/fuzz/$$t -runs=0 \
	    $(FUZZ_CORPUS)/$$t $(abspath fuzz/corpus/$$t) > $(COV_DIR)/$$t.replay.log 2>&1 || exit 1; \
	  $(LLVM_PROFDATA) merge -o $(COV_DIR)/$$t.profdata $(COV_DIR)/$$t.profraw; \
	  echo "== $$t: lines reached (file, lines, missed, cover)"; \
	  $(LLVM_COV) report $(COV_DIR)/fuzz/$$t -instr-profile=$(COV_DIR)/$$t.profdata -compilation-dir=$(SRC_DIR) \
	    $(SRC_DIR)/common $(SRC_DIR)/mcsboot $(SRC_DIR)/mcsdata $(SRC_DIR)/mcsinfo 2>/dev/null | \
	    awk '$$1 ~ /\.(cpp|h)$$/ && $$8 > 0 && $$9 < $$8 {print "   ", $$1, $$8, $$9, $$10}'; \
	done
