# Two commands on a fresh machine: `make run` and `make test`.
# The tests build in `build` with the Check type (quick to compile, line
# tables for back-traces); the program that `make run` starts builds
# optimised in a folder of its own, without the tests.
BUILD ?= build
RUN_BUILD ?= build-run
# Benchmarks build in a folder of their own, so `make test` never builds them.
BENCH_BUILD ?= build-bench
JOBS ?= $(shell nproc)

.PHONY: deps configure build run test bench clean

deps:
	@scripts/install-deps

configure: deps
	@if [ ! -f $(BUILD)/build.ninja ] || ! grep -q '^CMAKE_BUILD_TYPE:STRING=Check$$' $(BUILD)/CMakeCache.txt \
		|| grep -q '^OSTRALYN_BENCH:BOOL=ON' $(BUILD)/CMakeCache.txt; then \
		cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Check -DOSTRALYN_BENCH=OFF; fi

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: deps
	@if [ ! -f $(RUN_BUILD)/build.ninja ]; then \
		cmake -S . -B $(RUN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOSTRALYN_TESTS=OFF -DOSTRALYN_BENCH=OFF; fi
	cmake --build $(RUN_BUILD) -j $(JOBS)
	./$(RUN_BUILD)/ostralyn $(ARGS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

bench: deps
	@if [ ! -f $(BENCH_BUILD)/build.ninja ]; then cmake -S . -B $(BENCH_BUILD) -G Ninja -DOSTRALYN_BENCH=ON; fi
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target benchmarks
	@for b in $(BENCH_BUILD)/bench/*Bench; do echo "== $$b"; $$b; done

clean:
	rm -rf $(BUILD) $(RUN_BUILD) $(BENCH_BUILD)
