# The layout of the C++ sources is .clang-format's. `make format` lays out
# every tracked *.cpp and *.h with clang-format 14; `make format-check`
# (part of .ci/run) fails, naming the places, where one differs from it.
CLANG_FORMAT ?= clang-format-14
FORMAT_FILES = $(shell git ls-files '*.cpp' '*.h')

.PHONY: format format-check

format:
	@MCS_GOAL="make format" sh mk/prereqs.sh format
	$(CLANG_FORMAT) -i $(FORMAT_FILES)

format-check:
	@MCS_GOAL="make format-check" sh mk/prereqs.sh format
	$(CLANG_FORMAT) --dry-run --Werror $(FORMAT_FILES)
