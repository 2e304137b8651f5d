# One entry point over CMake. `make run` and `make test` work on a fresh Debian 12 machine.
BUILD      ?= build
JOBS       ?= $(shell nproc)
# Tests at once: twice the cores, since the longest tests mostly wait on their
# X servers, window managers and Wine rather than compute.
TEST_JOBS  ?= $(shell echo $$(( 2 * $(JOBS) )))
CMAKE_ARGS ?=
FUZZ_SECONDS ?= 600
PREFIX     ?= /usr/local
DESTDIR    ?=

.PHONY: all deps configure build run test sanitize bench fuzz windows clean golden golden-png install uninstall package dist

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_ARGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@scripts/run-main

# Every test, then the tests again built with the sanitizers: all but those of
# the Qt window, unoptimised (the quick form of make sanitize; about 2.5
# minutes more on two cores).
test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(TEST_JOBS)
	@JOBS=$(JOBS) TEST_JOBS=$(TEST_JOBS) LUMVEX_SANITIZE_QUICK=1 scripts/sanitize

# The tests built with AddressSanitizer and UndefinedBehaviorSanitizer, in
# build-sanitize/: every program and test, the Qt window's on a real X server too.
sanitize: deps
	@JOBS=$(JOBS) TEST_JOBS=$(TEST_JOBS) scripts/sanitize

bench: build
	@scripts/run-benchmarks $(BUILD)

fuzz: deps
	@scripts/fuzz-reader $(FUZZ_SECONDS)

# Golden pictures of the plot: regenerate the expected hashes, or dump PNGs to look at.
golden: build
	@LUMVEX_GOLDEN_UPDATE=1 $(BUILD)/tests/plot/render_tests --gtest_filter='RenderGolden.*'
	@git --no-pager diff --stat -- tests/plot/golden

golden-png: build
	@LUMVEX_GOLDEN_UPDATE=1 LUMVEX_GOLDEN_DUMP=$(BUILD)/golden-png $(BUILD)/tests/plot/render_tests --gtest_filter='RenderGolden.*' >/dev/null
	@echo "PNGs in $(BUILD)/golden-png"

windows: deps
	@JOBS=$(JOBS) scripts/build-windows

# Installs both programs with the menu entry, file types, icons and manual
# page under PREFIX (below DESTDIR when staging); a real install also refreshes
# the desktop's caches, which the Debian package leaves to dpkg's triggers, and
# keeps its file list for `make uninstall` (with the same PREFIX).
install: build
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"
	@if [ -z "$(DESTDIR)" ]; then \
	  cp $(BUILD)/install_manifest.txt $(BUILD)/installed-files.txt; \
	  scripts/refresh-desktop-caches "$(PREFIX)"; \
	fi

uninstall:
	@test -f $(BUILD)/installed-files.txt || { echo "make install has installed nothing from $(BUILD)"; exit 1; }
	@xargs -d '\n' rm -fv < $(BUILD)/installed-files.txt
	@rm $(BUILD)/installed-files.txt
	@scripts/refresh-desktop-caches "$(PREFIX)"

# The Debian package, build/lumvex_VERSION_ARCH.deb.
package: build
	@cd $(BUILD) && cpack >/dev/null
	@ls $(BUILD)/lumvex_*.deb

# The source tarball of the last commit, $(BUILD)/lumvex-VERSION.tar.gz.
dist:
	@scripts/make-dist $(BUILD)

clean:
	rm -rf $(BUILD) build-fuzz build-win build-sanitize build-sanitize-quick
