# `make bench`: mcsboot and mcsdata timed against srec_cat and cat on generated PROM
# images of 16 MiB and 128 MiB; the inputs and the figures go to bench/work/
# (bench/work/RESULTS.md), so the tree stays clean. `make bench RECORD=1` also
# rewrites the recorded figures, bench/RESULTS.md. Needs hyperfine, srecord,
# python3 and GNU time (bench/run.sh checks). Then mcsinfo against srec_info
# and cat (bench/mcsinfo.sh), appended to the same figures. Not part of CI.
#
# `make bench-micro`: the micro-benchmarks of the text-file layer's speed
# tricks (bench/micro_text.cpp), each beside the plain way it replaces.
RECORD ?= 0
BENCH_BUILD ?= build-bench

.PHONY: bench bench-micro

bench:
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target mcsboot mcsdata mcsinfo
	RECORD=$(RECORD) bash bench/run.sh $(BENCH_BUILD)
	BENCH_RESULTS=$(CURDIR)/bench/work/RESULTS.md bash bench/mcsinfo.sh $(BENCH_BUILD)
	@if [ "$(RECORD)" = 1 ]; then sh bench/record.sh bench/work/RESULTS.md bench/RESULTS.md; fi

bench-micro:
	mkdir -p $(BENCH_BUILD)
	c++ -O3 -DNDEBUG -std=c++17 -Wall -Wextra -Icommon -o $(BENCH_BUILD)/micro_text bench/micro_text.cpp
	$(BENCH_BUILD)/micro_text
