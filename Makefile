# make run   - install what is missing, build the game (which writes the demo data) and start it
# make test  - install what is missing, build with ASan+UBSan and run every test
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60

.PHONY: deps build run test fuzz-build fuzz bench clean

deps:
	@./scripts/install-deps.sh

build: deps
	cmake --preset default >/dev/null
	cmake --build --preset default -j $(JOBS)

# Only what playing needs: the game, and the demo data its build writes beside
# it with the content tool; the tests and benchmarks are left for make test.
run: deps
	cmake --preset default >/dev/null
	cmake --build --preset default -j $(JOBS) --target pell2
	cd build/default && ./pell2 $(ARGS)

test: deps
	cmake --preset asan >/dev/null
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan
ifeq ($(CI),true)
	$(MAKE) fuzz-build
	./scripts/fuzz-run.sh 10 -detect_leaks=0
endif

fuzz-build: deps
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz -j $(JOBS)

fuzz: fuzz-build
	./scripts/fuzz-run.sh $(FUZZ_SECONDS)

bench: build
	build/default/pell2_bench

clean:
	rm -rf build
