# make test-long: long inputs through both release-built tools, in build-robust:
# lines of thousands of characters, and images of 1, 16 and LONG_MIB MiB with
# memory files and user data files of a quarter of that, with the peak RSS of
# every run. Takes about a minute and some 2 GB of temporary disk space, so it
# is kept out of `make test`.
ROBUST_BUILD ?= build-robust
LONG_MIB ?= 128

.PHONY: test-long
test-long:
	@$(PREREQS) long
	cmake -S . -B $(ROBUST_BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build $(ROBUST_BUILD) -j $(JOBS) --target mcsboot mcsdata
	sh tests/long/long_inputs.sh $(ROBUST_BUILD) $(LONG_MIB)
