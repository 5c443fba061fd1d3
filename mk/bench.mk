# `make bench`: mcsboot and mcsdata timed against srec_cat and cat on generated PROM
# images of 16 MiB and 128 MiB; the figures go to bench/RESULTS.md. Needs
# hyperfine, srecord, python3 and GNU time (bench/run.sh checks). Then mcsinfo
# against srec_info and cat (bench/mcsinfo.sh), appended there. Not part of CI.
BENCH_BUILD ?= build-bench

.PHONY: bench

bench:
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target mcsboot mcsdata mcsinfo
	bash bench/run.sh $(BENCH_BUILD)
	bash bench/mcsinfo.sh $(BENCH_BUILD)
