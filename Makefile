# make run   - install what is missing, build and start the program
# make test  - install what is missing, build and run the whole test suite
# make bench - build and run the benchmarks
PRESET ?= $(if $(CI),ci,dev)
BUILD_DIR := build/$(PRESET)
JOBS ?= $(shell nproc)

.PHONY: deps configure build run test bench clean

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

bench: build
	bash scripts/run-bench.sh $(BUILD_DIR)/bench

clean:
	rm -rf build
