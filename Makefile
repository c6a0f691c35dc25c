# make run   - install what is missing, build (which writes the demo data) and start the game
# make test  - install what is missing, build with ASan+UBSan and run every test
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60

.PHONY: deps build run test fuzz-build fuzz bench clean

deps:
	@./scripts/install-deps.sh

build: deps
	cmake --preset default >/dev/null
	cmake --build --preset default -j $(JOBS)

# The build writes the demo data beside the program, which finds it there.
run: build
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
