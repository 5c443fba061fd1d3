# make install PREFIX=DIR [DESTDIR=STAGING]: builds the programs and manual
# pages in $(RELEASE_BUILD) (without the tests, so GoogleTest is not needed)
# and installs them with `cmake --install` under DIR/bin and DIR/share/man/man1,
# with their bash completion under DIR/share/bash-completion/completions.
# make install-check: installs into a scratch staging folder and checks what
# lands there (packaging/check-install.sh).
PREFIX ?= /usr/local
RELEASE_BUILD ?= build-release

.PHONY: release install install-check

release:
	@$(PREREQS) tools
	cmake -S . -B $(RELEASE_BUILD) -DCMAKE_BUILD_TYPE=Release -DMCS_BUILD_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build $(RELEASE_BUILD) -j $(JOBS)

install: release
	DESTDIR="$(DESTDIR)" cmake --install $(RELEASE_BUILD) --prefix "$(PREFIX)"

install-check: release
	@$(PREREQS) release
	sh packaging/check-install.sh $(RELEASE_BUILD)
