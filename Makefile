# The front door: make run, make test, make bench, make fuzz. Each installs
# and builds only what it needs: run the two programs, test adds GoogleTest
# and the tests, bench the benchmark library and its peers, fuzz clang.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo
PROGRAMS = dirroll dr-client

.PHONY: all deps configure build test run bench fuzz clean install package

all: build

# Every set (a developer's machine); the targets below ask for their own.
deps:
	@sh scripts/deps.sh all

# Run every time: a package installed since the last run is found (tests and
# benchmarks are left out of the build while their libraries are missing).
configure:
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

build:
	@sh scripts/deps.sh test
	@$(MAKE) --no-print-directory configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) --timeout 300

run:
	@sh scripts/deps.sh run
	@$(MAKE) --no-print-directory configure
	cmake --build $(BUILD) -j $(JOBS) --target $(PROGRAMS)
	@sh scripts/run.sh $(BUILD)

bench:
	@sh scripts/deps.sh bench
	@$(MAKE) --no-print-directory configure
	cmake --build $(BUILD) -j $(JOBS) --target $(PROGRAMS) benches
	@sh bench/run.sh $(BUILD)

fuzz:
	@sh scripts/deps.sh fuzz
	cmake -S . -B $(BUILD)-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined" \
	  -DDR_FUZZ=ON -DDR_BUILD_UI=OFF -DDR_BUILD_TESTS=OFF -DDR_BUILD_BENCH=OFF
	cmake --build $(BUILD)-fuzz -j $(JOBS)
	@sh fuzz/run.sh $(BUILD)-fuzz $(FUZZ_SECONDS)

# Installs under PREFIX (DESTDIR honoured): the programs, menu entries, icons,
# metadata, help pages, manual pages and the dr-server systemd units.
PREFIX ?= /usr/local
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix $(PREFIX)

# The Debian package of the same tree, checked by lintian.
package: build
	cd $(BUILD) && cpack -G DEB
	lintian --fail-on error $(BUILD)/dirroller_*.deb

clean:
	rm -rf $(BUILD) $(BUILD)-fuzz
