# make test-asan: the whole test suite, tools included, built with
# AddressSanitizer and UndefinedBehaviorSanitizer (leak checks on), in build-asan.
ASAN_BUILD ?= build-asan
ASAN_ENV = ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1 \
           UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# GCC's maybe-uninitialized analysis reports false positives in the standard
# library's headers once the sanitizers instrument the code; the ordinary build
# keeps that warning.
ASAN_CXXFLAGS = $(if $(filter GNU,$(shell $${CXX:-c++} --version 2>/dev/null | grep -q 'Free Software' && echo GNU)),-Wno-maybe-uninitialized)

.PHONY: test-asan
test-asan:
	@$(PREREQS) test
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMCS_SANITIZE=ON "-DCMAKE_CXX_FLAGS=$(ASAN_CXXFLAGS)" $(CMAKE_FLAGS)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	$(ASAN_ENV) ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)
