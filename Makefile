# make run   - install what is missing, build, write the demo data and start the game
# make test  - install what is missing, build with ASan+UBSan and run every test
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60
RUN_DIR := build/default/run

.PHONY: deps build run test fuzz-build fuzz bench clean

deps:
	@./scripts/install-deps.sh

build: deps
	cmake --preset default >/dev/null
	cmake --build --preset default -j $(JOBS)

run: build
	@mkdir -p $(RUN_DIR)
	@if [ -x build/default/w7tool ] && build/default/w7tool help | grep -q '^  demo '; then \
	  build/default/w7tool demo $(RUN_DIR); fi
	cd $(RUN_DIR) && ../pell2 $(ARGS)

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
