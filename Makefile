# make run   - install what playing needs, build the game (which writes the demo
#              data), w7tool and pell2-sim, and start the game
# make test  - install what the tests need too, build with ASan+UBSan and run every test;
#              with CI=true also -Werror and a 10 s run of each fuzz target
# make bench    - the processor shares of running copies, then every benchmark
#                 pinned to one core, ending in a summary of the frame's goals
#                 (docs/performance.md)
# make install  - build the release and install the game, its tools, data, desktop
#                 entry, icons, manual pages and services under PREFIX (default
#                 /usr/local; DESTDIR is honoured)
# make package  - the Debian package pell2_<version>_<arch>.deb in build/package
#                 (a release build for /usr); not part of make test; with
#                 CI=true built with -Werror, as CI does after make test
# make loadtest - a full network game of 32 players over loopback on the release
#                 build, for LOADTEST_SECONDS (default 120); not part of make test
# make soak     - the same full house for SOAK_MINUTES (default 60) in rounds to a score
#                 of three; passes when nothing ends, leaks, drops or misses a level
#                 change; not part of make test
# Both take NET_FAULTS=loss=5,dup=1,reorder=2,delay=80,jitter=40,seed=7: the datagram
# fault stage on what every copy sends (each key alone, % and ms); and
# LINK=<name>: the run over a harsh link made by the firewall in a private
# network namespace (scripts/harsh-link.sh --list; root and nftables), with the
# link's own fault stage unless NET_FAULTS is given; CORES=0-2 pins it (taskset)
#   make loadtest LINK=harsh CORES=0-2   10% loss, 3% duplicates, reordering,
#                                        delay and a 5 s outage of all UDP
#   make loadtest LINK=loss-to-server    20% of the datagrams to the server lost
#   make loadtest LINK=loss-from-server  20% of those from the server lost
#   make loadtest LINK=outage10          a 10 s outage of all UDP
#   make loadtest LINK=all-loss15        15% loss of all IP, from the joins on
# make listserver-load - the list server on one core under 100, 1,000 and 10,000
#                 registered servers and 10, 100 and 1,000 browses a second, in a
#                 network namespace of its own; prints the table (LISTSERVER_LOAD_SECONDS
#                 per step, default 10); not part of make test
# make test-shuffle - the whole test binary as one process in a shuffled order, once per
#                     seed of SEEDS (default 1 to 20; SHUFFLE_REPEAT=2 runs each pass twice
#                     in one process); on the ASan+UBSan build; not part of make test
# make fuzz-long - each fuzz target for FUZZ_SECONDS (default 600 here), its corpus
#                  kept in FUZZ_CORPUS between runs; before a release and after a
#                  reader of files or network bytes changed
JOBS ?= $(shell nproc)
# Many tests wait on sockets and child processes, so a small machine still runs four at once.
TEST_JOBS ?= $(shell n=$$(nproc); [ $$n -lt 4 ] && n=4; echo $$n)
# Whether FUZZ_SECONDS was given, before its default is set: fuzz-long has its own.
FUZZ_SECONDS_ORIGIN := $(origin FUZZ_SECONDS)
FUZZ_SECONDS ?= 60
FUZZ_LONG_SECONDS = $(if $(filter undefined,$(FUZZ_SECONDS_ORIGIN)),600,$(FUZZ_SECONDS))
# Outside the build folder, so that make clean keeps what the long runs found.
FUZZ_CORPUS ?= $(or $(XDG_CACHE_HOME),$(HOME)/.cache)/pell2-fuzz
SEEDS ?= $(shell seq 1 20)
SHUFFLE_REPEAT ?= 1
SHUFFLE_TIMEOUT ?= 3600
LOADTEST_SECONDS ?= 120
SOAK_MINUTES ?= 60
LISTSERVER_LOAD_SECONDS ?= 10
NET_FAULTS ?=
LINK ?=
CORES ?=
LOADTEST_FAULTS = $(or $(NET_FAULTS),$(if $(LINK),$(shell scripts/harsh-link.sh --faults $(LINK))))
LOADTEST_RUN = $(if $(LINK),$(CURDIR)/scripts/harsh-link.sh $(LINK)) $(if $(CORES),taskset -c $(CORES))
# CI fails on any compiler warning of the project's own code.
WERROR = -DPELL2_WERROR=$(if $(filter true,$(CI)),ON,OFF)

PREFIX ?= /usr/local

.PHONY: deps deps-test build run install package test test-shuffle loadtest listserver-load soak fuzz-build fuzz fuzz-long bench clean

deps:
	@./scripts/install-deps.sh

deps-test:
	@./scripts/install-deps.sh test

# The release build: the game, its tools, and the tests and benchmarks where
# their packages are installed.
build: deps
	cmake --preset default >/dev/null
	cmake --build --preset default -j $(JOBS)

# Only what playing needs: the game, the demo data its build writes beside it
# with the content tool, and pell2-sim; the tests are left for make test.
run: deps
	cmake --preset default >/dev/null
	cmake --build --preset default -j $(JOBS) --target pell2 w7tool pell2-sim
	cd build/default && ./pell2 $(ARGS)

install: deps
	cmake --preset default -DCMAKE_INSTALL_PREFIX=$(PREFIX) >/dev/null
	cmake --build --preset default -j $(JOBS) --target pell2 w7tool pell2-sim pell2-listserver pell2_dist_files
	cmake --install build/default

package:
	@./scripts/install-deps.sh package
	cmake --preset package $(WERROR) >/dev/null
	cmake --build --preset package -j $(JOBS)
	cd build/package && cpack -G DEB
	lintian --fail-on error build/package/pell2_*.deb

test: deps-test
	cmake --preset asan $(WERROR) >/dev/null
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(TEST_JOBS)
ifeq ($(CI),true)
	$(MAKE) fuzz-build
	FUZZ_JOBS=$(JOBS) ./scripts/fuzz-run.sh 10 -detect_leaks=0
endif

test-shuffle: deps-test
	cmake --preset asan $(WERROR) >/dev/null
	cmake --build --preset asan -j $(JOBS)
	SHUFFLE_REPEAT=$(SHUFFLE_REPEAT) SHUFFLE_TIMEOUT=$(SHUFFLE_TIMEOUT) ./scripts/test-shuffle.sh build/asan $(SEEDS)

loadtest: deps-test
	cmake --preset default >/dev/null
	cmake --build --preset default -j $(JOBS) --target pell2 pell2_tests
	cd build/default && PELL2_LOADTEST=1 LOADTEST_SECONDS=$(LOADTEST_SECONDS) LOADTEST_NET_FAULTS=$(LOADTEST_FAULTS) \
		SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy $(LOADTEST_RUN) ./pell2_tests --gtest_filter='LoadTestFixedPorts.*'

# unshare -rn: a network namespace of its own (the ports and 127.x addresses are
# the namespace's), also for a user who is not root.
listserver-load: deps
	cmake --preset default >/dev/null
	cmake --build --preset default -j $(JOBS) --target pell2-listserver pell2-listserver-load
	cd build/default && unshare -rn sh -c 'ip link set lo up && exec ./pell2-listserver-load --seconds $(LISTSERVER_LOAD_SECONDS)'

soak: deps-test
	cmake --preset default >/dev/null
	cmake --build --preset default -j $(JOBS) --target pell2 pell2_tests
	cd build/default && PELL2_SOAK=1 SOAK_MINUTES=$(SOAK_MINUTES) LOADTEST_NET_FAULTS=$(NET_FAULTS) \
		SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ./pell2_tests --gtest_filter='SoakTestFixedPorts.*'

fuzz-build: deps-test
	cmake --preset fuzz $(WERROR) >/dev/null
	cmake --build --preset fuzz -j $(JOBS) --target fuzz_targets

fuzz: fuzz-build
	FUZZ_JOBS=$(JOBS) ./scripts/fuzz-run.sh $(FUZZ_SECONDS)

fuzz-long: fuzz-build
	FUZZ_JOBS=$(JOBS) FUZZ_CORPUS=$(FUZZ_CORPUS) ./scripts/fuzz-run.sh $(FUZZ_LONG_SECONDS)

# The processor shares of a single player and of a load test's server, then
# every benchmark pinned to one core (BENCH_CORE, default the last), ending in
# a summary of the frame's goals.
BENCH_CORE ?= $(shell echo $$(( $$(nproc) - 1 )))
bench: deps-test
	cmake --preset default >/dev/null
	cmake --build --preset default -j $(JOBS) --target pell2_bench pell2 pell2_tests
	scripts/processor-shares.sh build/default build/default/shares.txt
	taskset -c $(BENCH_CORE) build/default/pell2_bench --pell2_shares=build/default/shares.txt

clean:
	rm -rf build
