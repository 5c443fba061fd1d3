# make repro-check [REPRO_REV=commit] [SOURCE_DATE_EPOCH=seconds]: builds the
# commit twice, from two copies of its sources in different folders under
# $(REPRO_BUILD), with one SOURCE_DATE_EPOCH (default: the commit's time), and
# compares the programs, their banners and the manual pages
# (packaging/check-repro.sh); the Windows programs too when mingw-w64 and wine
# are installed, and the Windows zip.
REPRO_BUILD ?= build-repro
REPRO_REV ?= HEAD

.PHONY: repro-check

repro-check:
	@$(PREREQS) release windows
	sh packaging/check-repro.sh $(REPRO_BUILD) $(REPRO_REV)
