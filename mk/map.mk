# make test-map: the maps and pages of mcsinfo (--map, --html) drawn by
# headless chromium and by librsvg, their screenshots checked; they stay in
# $(BUILD)/map-shots (tests/map/render_test.sh).
.PHONY: test-map
test-map: build
	sh tests/map/render_test.sh $(BUILD)
