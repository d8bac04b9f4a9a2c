# Quorvane: every step of the set-up, the build and the checks.
# `make run` and `make test` install what is missing on a Debian machine first.

SHELL := /bin/bash
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
FUZZ_SECONDS ?= 60

# Debian packages the build, the tests, the benchmarks and the fuzzer need.
PACKAGES := cmake ninja-build g++ pkgconf clang libclang-rt-14-dev clang-format clang-tidy \
            libsodium-dev minisign libgtest-dev libgmock-dev libbenchmark-dev libhidapi-dev nlohmann-json3-dev libcli11-dev \
            qt6-base-dev qt6-l10n-tools libgl-dev fonts-liberation2 fonts-wqy-microhei

EXAMPLE := examples/barcodes.txt
CLI := build/bin/quorvane-cli

.PHONY: all deps build test run gui screenshot sanitize tsan fuzz rig bench format format-check clean rig-windows rig-service tidy \
        package package-test windows windows-gui translations soak fleet-test function-size

all: build

deps:
	@missing=""; \
	for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  $(SUDO) apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq --no-install-recommends $$missing; \
	fi

build:
	cmake --preset dev
	cmake --build --preset dev

# Tests run side by side, one per core: most of their time is spent waiting on simulated devices.
test: deps build
	ctest --preset dev -j $$(nproc)

# The simulated device's jobs keep their station records in build/state: in the machine's
# (/var/lib/quorvane, where root may write) the fleet's report would count them as real jobs.
SIM_STATE := QUORVANE_STATE_DIR=build/state

run: deps build
	$(CLI) check $(EXAMPLE)
	@echo "--- The whole load job against the simulated device (flash kept in build/sim-flash.bin, records in build/state)"
	$(SIM_STATE) HIDSIM_MODE=application HIDSIM_FLASH=build/sim-flash.bin \
	  LD_PRELOAD=build/lib/libquorvane-hidsim.so $(CLI) load $(EXAMPLE)
	@echo "--- What the simulated flash holds now"
	$(CLI) inspect --flash build/sim-flash.bin --lookup 4010433218190

# The window; SIM=1 runs it against the simulated device (flash kept in build/sim-flash.bin,
# records in build/state).
gui: deps build
ifeq ($(SIM),1)
	$(SIM_STATE) HIDSIM_MODE=application HIDSIM_FLASH=build/sim-flash.bin \
	  LD_PRELOAD=build/lib/libquorvane-hidsim.so build/bin/quorvane
else
	build/bin/quorvane
endif

# The station's translations: lupdate adds the station's new texts to each .ts file and drops
# those gone (the sources are listed in app/station/translations/sources.txt); fill_zh_CN.py puts in the Chinese ones it knows and names those it does not.
translations:
	/usr/lib/qt6/bin/lupdate -I . -tr-function-alias QT_TRANSLATE_NOOP+=QUORVANE_TRANSLATABLE \
	  -locations none -no-obsolete $(shell cat app/station/translations/sources.txt) \
	  -target-language zh_CN -ts app/station/translations/quorvane_station_zh_CN.ts
	python3 app/station/translations/fill_zh_CN.py

# docs/window.png: the window after a load of the example on the simulated device.
screenshot: deps build
	DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq --no-install-recommends \
	  xvfb xauth xdotool imagemagick >/dev/null
	packaging/screenshot.sh
	packaging/station-screenshot.sh

# clang-tidy with the checked-in .clang-tidy over the core libraries; any finding fails. Then
# no function of the engine and its front ends (workflows, cli, app) over 60 lines.
TIDY_SOURCES := $(sort $(wildcard base/*.cpp convert/*.cpp device/*.cpp workflows/*.cpp sim/*.cpp))
SIZE_SOURCES := $(sort $(wildcard workflows/*.cpp cli/*.cpp app/*.cpp app/station/*.cpp))
tidy: deps function-size
	run-clang-tidy -quiet -p build -j $$(nproc) $(TIDY_SOURCES)

function-size: deps
	cmake --preset dev >/dev/null
	run-clang-tidy -quiet -p build -j $$(nproc) -checks='-*,readability-function-size' \
	  -config="{WarningsAsErrors: '*', CheckOptions: \
	    [{key: readability-function-size.LineThreshold, value: 60}]}" \
	  -header-filter='/(workflows|cli|app)/' $(SIZE_SOURCES)

# Under the sanitizers and under wine the random station and watch tests run fewer seeds than
# the 300 of `make test`: they run many times slower there, and CI keeps to its time. What they
# add there is the sanitizers' and wine's eyes on the same paths, not more cases.
SANITIZED_SEEDS ?= 50
TSAN_SEEDS ?= 20
WINE_SEEDS ?= 10

sanitize: deps
	cmake --preset sanitize
	cmake --build --preset sanitize
	QUORVANE_SEEDS=$(SANITIZED_SEEDS) ctest --preset sanitize -j $$(nproc)

# The workflow and window tests under ThreadSanitizer.
tsan: deps
	cmake --preset tsan
	cmake --build --preset tsan
	QUORVANE_SEEDS=$(TSAN_SEEDS) ctest --preset tsan -j $$(nproc)

fuzz: deps
	cmake --preset fuzz
	cmake --build --preset fuzz
	@for t in convert image descriptor; do \
	  seeds=fuzz/corpus; [ $$t = convert ] || seeds=fuzz/corpus-$$t; \
	  mkdir -p build-fuzz/corpus-$$t && \
	  build-fuzz/bin/quorvane-fuzz-$$t -runs=0 $$seeds && \
	  echo "--- fuzzing $$t for $(FUZZ_SECONDS) s" && \
	  build-fuzz/bin/quorvane-fuzz-$$t -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
	    build-fuzz/corpus-$$t $$seeds || exit 1; \
	done

# The real CLI against a USB HID gadget through Linux's own usbhid and hidraw, in a QEMU guest.
# SCENARIOS="load_loader erase" runs some; all by default, and then rig-service as well
# (RIG_SERVICE=0 leaves it out).
rig: deps build
	rig/run.sh $(SCENARIOS)
ifeq ($(SCENARIOS),)
ifneq ($(RIG_SERVICE),0)
	$(MAKE) rig-service
endif
endif

# The package's station service on a booted Debian guest (a root made with debootstrap, systemd
# and udev): installed, enabled, and given lists through its inbox for a gadget plugged in.
rig-service: package build
	rig/service.sh build/quorvane_$(VERSION)_amd64.deb

# The rig's scenarios that apply with the Windows build of the CLI under wine's HID stack in
# the guest (see docs/testing.md, "The rig").
rig-windows: deps build
	packaging/windows/fetch.sh $(WINSRC)
	cmake --preset windows
	cmake --build --preset windows --target quorvane-cli
	rig/run.sh --windows $(SCENARIOS)

# build/quorvane_VERSION_amd64.deb, built with Debian's hardening flags; package-test installs
# it on this machine, tries the installed programs, removes it and checks nothing is left.
package: deps
	rm -f build-package/CMakeCache.txt
	export DEB_BUILD_MAINT_OPTIONS=hardening=+all; \
	CXXFLAGS="$$(dpkg-buildflags --get CXXFLAGS) $$(dpkg-buildflags --get CPPFLAGS)" \
	LDFLAGS="$$(dpkg-buildflags --get LDFLAGS)" cmake --preset package
	cmake --build --preset package
	cd build-package && cpack -G DEB
	mkdir -p build && cp build-package/quorvane_$(VERSION)_amd64.deb build/
	@echo "Built build/quorvane_$(VERSION)_amd64.deb"

package-test: package build
	packaging/linux/package-test.sh build/quorvane_$(VERSION)_amd64.deb build/lib/libquorvane-hidsim.so

# The Ansible collection in fleet/ansible: ansible-lint (production profile) at its root and
# ansible-test's validate-modules check on its modules, then its playbooks against twelve
# shops with simulated devices on this machine and three over SSH in network namespaces, and
# the rollout's web page in headless Chromium (fleet/test/run.sh; as root, in a mount namespace
# of its own).
FLEET_COLLECTIONS := build/ansible-collections
fleet-test: deps build
	@missing=""; for p in ansible ansible-lint python3-voluptuous chromium minisign openssh-server openssh-client iproute2 procps; do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	[ -z "$$missing" ] || { $(SUDO) apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq --no-install-recommends \
	    -o DPkg::Lock::Timeout=600 $$missing; }
	mkdir -p $(FLEET_COLLECTIONS)/ansible_collections/quorvane
	ln -sfn $(CURDIR)/fleet/ansible $(FLEET_COLLECTIONS)/ansible_collections/quorvane/fleet
	cd fleet/ansible && ANSIBLE_COLLECTIONS_PATH=$(CURDIR)/$(FLEET_COLLECTIONS) ansible-lint --nocolor
	fleet/test/validate-modules.sh
	$(SUDO) fleet/test/run.sh build

# Windows, cross-built here: the core libraries, the CLI and the tests (run under wine), and
# build-windows/quorvane-VERSION.msi. Everything it needs comes from Debian.
VERSION := $(shell awk '/^project/ {print $$3; exit}' CMakeLists.txt)
WINSRC := build-windows-src

windows:
	packaging/windows/fetch.sh $(WINSRC)
	cmake --preset windows
	cmake --build --preset windows
	WINEDEBUG=-all QUORVANE_SEEDS=$(WINE_SEEDS) ctest --preset windows -j $$(nproc)
	packaging/windows/make-msi.sh $(VERSION) build-windows/bin/quorvane-cli.exe \
	  build-windows/quorvane-$(VERSION).msi $(WINSRC)/hidapi
	packaging/windows/msi-test.sh build-windows/quorvane-$(VERSION).msi

# The window for Windows as well: qtbase cross-built from Debian's source into build-windows-qt
# (about 25 minutes, once), the window's tests under wine, the window and its DLLs into the
# same MSI with a Start-menu entry, and a screenshot of it under wine on a virtual display
# (build-windows-gui/window.png).
windows-gui: windows
	packaging/windows/fetch.sh $(WINSRC) --qt
	packaging/windows/build-qt.sh $(WINSRC) build-windows-qt build-windows-qt/install
	cmake --preset windows-gui
	cmake --build --preset windows-gui --target quorvane quorvane-app-tests
	packaging/windows/deploy-window.sh build-windows-gui/bin/Quorvane.exe \
	  build-windows-qt/install build-windows-gui/deploy
	packaging/windows/window-tests.sh build-windows-gui/bin/quorvane-app-tests.exe \
	  build-windows-qt/install build-windows-gui/deploy
	packaging/windows/make-msi.sh $(VERSION) build-windows/bin/quorvane-cli.exe \
	  build-windows/quorvane-$(VERSION).msi $(WINSRC)/hidapi build-windows-gui/deploy
	packaging/windows/msi-test.sh build-windows/quorvane-$(VERSION).msi --window
	packaging/windows/window-shot.sh build-windows-gui/deploy build-windows-gui/window.png

# The station under random plugging, 10,000 seeds (CI runs the first 12 with the tests); a
# failure names its seed: QUORVANE_FIRST_SEED=N QUORVANE_SEEDS=1 replays it.
SEEDS ?= 10000
soak: deps build
	QUORVANE_SEEDS=$(SEEDS) build/bin/quorvane-workflow-tests --gtest_filter='RandomStation.*:RandomWatch.*'

bench: deps build
	build/bin/quorvane-bench

format:
	git ls-files --cached --others --exclude-standard '*.cpp' '*.h' | xargs clang-format -i

format-check:
	git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

clean:
	rm -rf build build-sanitize build-tsan build-release build-fuzz
