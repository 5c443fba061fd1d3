# make package: the Debian package (CPack), built in $(PKG_BUILD) with the
# programs installed under /usr; the .deb is left in $(PKG_BUILD).
# make package-check (as root): installs it with dpkg, runs the tools, reads
# the manual pages, loads the bash completion through bash-completion,
# removes it and checks that nothing is left
# (packaging/check-deb.sh).
PKG_BUILD ?= build-pkg

.PHONY: package package-check

package:
	@$(PREREQS) release
	cmake -S . -B $(PKG_BUILD) -DCMAKE_BUILD_TYPE=Release -DMCS_BUILD_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build $(PKG_BUILD) -j $(JOBS)
	cd $(PKG_BUILD) && cpack -G DEB

package-check: package
	sh packaging/check-deb.sh $(PKG_BUILD)
