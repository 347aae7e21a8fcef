# make run   - install what is missing, build and start the program
# make test  - install what is missing, build and run the whole test suite
#              (the short form of the kill trials; see make trials)
# make trials - build and run the full kill trials (label "trials"; minutes)
# make install - build the program and install it, stripped, under PREFIX (/usr/local), staged under DESTDIR if given
# make bench - build and run the benchmarks
# make fuzz  - build the fuzz targets (clang) and run each for FUZZ_SECONDS (60)
# make check-debian13 - run make test in a Debian 13 root under build/debian13 (as root;
#              FRESH=1 makes the root anew, CI=true tests the ci preset there)
PRESET ?= $(if $(CI),ci,dev)
BUILD_DIR := build/$(PRESET)
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60
PREFIX ?= /usr/local

.PHONY: deps configure build run test trials install bench fuzz check-debian13 clean

deps:
	bash scripts/install-deps.sh

configure: deps
	cmake --preset $(PRESET)

build: configure
	cmake --build --preset $(PRESET) -j $(JOBS)

run: build
	bash scripts/run-app.sh $(BUILD_DIR)/src/app/coinquill

test: build
	ctest --preset $(PRESET) -j $(JOBS)

# The test presets leave the trials out; they run here, one at a time.
trials: build
	ctest --test-dir $(BUILD_DIR) -L '^trials$$' --output-on-failure

# Only what is installed is built: the program and the bridge library. They
# are installed stripped of their debugging information.
install: configure
	cmake --build --preset $(PRESET) -j $(JOBS) --target coinquill ReRIrar
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD_DIR) --prefix "$(PREFIX)" --strip

bench: build
	bash scripts/run-bench.sh $(BUILD_DIR)/bench

fuzz: deps
	FUZZ_BUILD_JOBS=$(JOBS) bash scripts/run-fuzz.sh $(FUZZ_SECONDS)

check-debian13:
	bash scripts/check-debian13.sh $(if $(FRESH),--fresh) test JOBS=$(JOBS) $(if $(CI),CI=$(CI))

clean:
	rm -rf build
