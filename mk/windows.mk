# make windows: mcsboot.exe, mcsdata.exe and mcsinfo.exe for 64-bit Windows, cross-built
# with Debian's mingw-w64 (cmake/mingw-w64.cmake) in $(WIN_BUILD), and the zip
# for Windows users: $(WIN_BUILD)/mcstools-VERSION-windows.zip, with the
# programs, their manual pages as HTML, the README and CALLING.txt
# (packaging/windows-zip.sh; one program for each manual page man/*.1).
# make test-windows: the end-to-end tests, built for Linux in $(WIN_HOST_BUILD)
# (the folder of `make test`), run against the Windows binaries under wine
# (packaging/test-windows.sh), after a check of the zip's contents.
WIN_BUILD ?= build-win
WIN_HOST_BUILD ?= $(BUILD)

.PHONY: windows test-windows

# The tool chain file counts only when the folder is first configured.
windows:
	@$(PREREQS) windows
	cmake -S . -B $(WIN_BUILD) $(if $(wildcard $(WIN_BUILD)/CMakeCache.txt),,-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake) \
	    -DCMAKE_BUILD_TYPE=Release -DMCS_BUILD_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build $(WIN_BUILD) -j $(JOBS)
	sh packaging/windows-zip.sh make $(WIN_BUILD)

test-windows: windows
	@$(PREREQS) test-windows
	sh packaging/windows-zip.sh check $(WIN_BUILD)
	cmake -S . -B $(WIN_HOST_BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build $(WIN_HOST_BUILD) -j $(JOBS) --target e2e_tests mcsboot mcsdata mcsinfo
	sh packaging/test-windows.sh $(WIN_HOST_BUILD) $(WIN_BUILD)
