# The two commands of the README: `make run` and `make test`. Both install what
# is missing (tools/bootstrap), configure with CMake/Ninja and build incrementally.
BUILD       ?= build
ASAN_BUILD  ?= build-asan
TSAN_BUILD  ?= build-tsan
BENCH_BUILD ?= build-release
JOBS        ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all bootstrap configure build run test asan tsan bench fuzz clean

all: build

bootstrap:
	@./tools/bootstrap

$(BUILD)/build.ninja: | bootstrap
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

configure: bootstrap $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/karvela

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

asan: bootstrap
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKARVELA_SANITIZE=ON -DKARVELA_BENCH=OFF
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
		ctest --output-on-failure -j $(JOBS) --timeout 1200

# ThreadSanitizer: the core tests and karvela-cli only, and the tests that run
# the engine on several threads (any report fails the test: halt_on_error).
TSAN_TESTS ?= ParallelRuns|RunChoice|RunSeeds|Runs\.|CliSchedule
tsan: bootstrap
	cmake -S . -B $(TSAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKARVELA_TSAN=ON -DKARVELA_BENCH=OFF
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target core_tests karvela-cli
	cd $(TSAN_BUILD) && TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1" \
		ctest --output-on-failure -j $(JOBS) --timeout 1200 -R '$(TSAN_TESTS)'

bench: bootstrap
	cmake -S . -B $(BENCH_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DKARVELA_TESTS=OFF
	cmake --build $(BENCH_BUILD) -j $(JOBS)

fuzz: bootstrap
	@./tools/bootstrap-fuzz
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DKARVELA_FUZZ=ON -DKARVELA_TESTS=OFF -DKARVELA_BENCH=OFF
	cmake --build build-fuzz -j $(JOBS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) $(BENCH_BUILD) build-fuzz
