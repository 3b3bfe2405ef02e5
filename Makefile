# The whole interface: make run, make test, make test-kill, make bench, make fuzz.
BUILD   ?= build
JOBS    ?= $(shell nproc)
CMAKE   := cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all deps configure build run test test-kill bench fuzz clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@$(CMAKE) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# Builds only the program and the set-up tool, showing the compiler's output only when the
# build fails; makes the demo ledger when there is none.
run: configure
	@cmake --build $(BUILD) -j $(JOBS) --target varnholt varnholt-setup >$(BUILD)/run-build.log 2>&1 || \
	  { cat $(BUILD)/run-build.log; exit 1; }
	@scripts/demo-ledger $(BUILD)/tools/varnholt-setup demo
	@cd demo && ../$(BUILD)/app/varnholt

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

# The long kill loops (docs/reliability.md): packs and reindexes, then appends, writes and
# deletion marks, then varnholt-setup --repair, killed at random moments.
test-kill: build
	@cd $(BUILD)/tests && VARNHOLT_KILL_ROUNDS=$${VARNHOLT_KILL_ROUNDS:-400} ./test_ledger --gtest_filter='PackKill.*'
	@cd $(BUILD)/tests && VARNHOLT_KILL_ROUNDS=$${VARNHOLT_KILL_ROUNDS:-1000} ./test_dbase --gtest_filter='ChangeKillLoop.*'
	@cd $(BUILD)/tests && VARNHOLT_SHEET_KILL_ROUNDS=$${VARNHOLT_SHEET_KILL_ROUNDS:-200} ./test_e2e --gtest_filter='AnalysisKill.*'
	@cd $(BUILD)/tests && VARNHOLT_KILL_ROUNDS=$${VARNHOLT_KILL_ROUNDS:-400} ./test_tools --gtest_filter='RepairKill.*'

bench: build
	@scripts/run-bench $(BUILD)

fuzz:
	@scripts/install-deps --fuzz
	@cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 -DVARNHOLT_FUZZ=ON >/dev/null
	@cmake --build build-fuzz -j $(JOBS) --target fuzz-targets
	@scripts/run-fuzz build-fuzz

clean:
	rm -rf $(BUILD) build-fuzz
