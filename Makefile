# The whole interface: make run, make test, make test-clang, make test-kill, make test-sanitize,
# make bench, make fuzz, make install, make uninstall, make package.
BUILD   ?= build
PREFIX  ?= /usr/local
JOBS    ?= $(shell nproc)
CMAKE   := cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all deps configure build install uninstall package run test test-clang test-kill test-sanitize test-typing-kill test-storm guide bench fuzz clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@$(CMAKE) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# The programs, their manual pages and completions and the documentation into $(DESTDIR)$(PREFIX)
# by CMake's install rules (packaging/CMakeLists.txt). The list of what was put in place is kept
# in $(BUILD)/installed-files.txt for make uninstall, which removes exactly that.
install: build
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix $(PREFIX)
	@cp $(BUILD)/install_manifest.txt $(BUILD)/installed-files.txt

uninstall:
	@scripts/uninstall $(BUILD)/installed-files.txt "$(DESTDIR)" $(PREFIX)

# The Debian package of the same files under /usr: $(BUILD)/package/varnholt_VERSION_amd64.deb.
package: build
	@cd $(BUILD) && cpack -G DEB --config CPackConfig.cmake

# Builds only the program and the set-up tool, showing the compiler's output only when the
# build fails; makes the demo ledger when there is none.
run: configure
	@cmake --build $(BUILD) -j $(JOBS) --target varnholt varnholt-setup >$(BUILD)/run-build.log 2>&1 || \
	  { cat $(BUILD)/run-build.log; exit 1; }
	@scripts/demo-ledger $(BUILD)/tools/varnholt-setup demo
	@cd demo && ../$(BUILD)/app/varnholt

# Quiet when all is well (scripts/run-tests): the build's output only if it fails or warns,
# progress on one line, every test that does not pass with its whole output, and CTest's
# line of counts last.
test: configure
	@scripts/run-tests $(BUILD) $(JOBS)

# The whole suite built with clang in its own folder, so that both compilers keep the code free
# of warnings and both builds pass.
test-clang:
	@scripts/install-deps --clang
	@cmake -S . -B build-clang -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
	@cmake --build build-clang -j $(JOBS)
	@cd build-clang && ctest --output-on-failure -j $(JOBS) --timeout 600

# The long kill loops (docs/reliability.md): packs and reindexes, then appends, writes and
# deletion marks, then varnholt-setup --repair and --backup, varnholt-reconcile --apply and
# varnholt-vat --file, killed at random moments; the real program on a full disk at a limit every 256 bytes.
test-kill: build
	@cd $(BUILD)/tests && VARNHOLT_KILL_ROUNDS=$${VARNHOLT_KILL_ROUNDS:-400} ./test_ledger --gtest_filter='PackKill.*'
	@cd $(BUILD)/tests && VARNHOLT_KILL_ROUNDS=$${VARNHOLT_KILL_ROUNDS:-1000} ./test_dbase --gtest_filter='ChangeKillLoop.*'
	@cd $(BUILD)/tests && VARNHOLT_KILL_ROUNDS=$${VARNHOLT_KILL_ROUNDS:-400} ./test_ledger --gtest_filter='AuditKill.*'
	@cd $(BUILD)/tests && VARNHOLT_SHEET_KILL_ROUNDS=$${VARNHOLT_SHEET_KILL_ROUNDS:-200} ./test_e2e --gtest_filter='AnalysisKill.*'
	@cd $(BUILD)/tests && VARNHOLT_KILL_ROUNDS=$${VARNHOLT_KILL_ROUNDS:-400} ./test_tools --gtest_filter='RepairKill.*'
	@cd $(BUILD)/tests && VARNHOLT_KILL_ROUNDS=$${VARNHOLT_KILL_ROUNDS:-200} ./test_tools --gtest_filter='BackupKill.*'
	@cd $(BUILD)/tests && VARNHOLT_KILL_ROUNDS=$${VARNHOLT_KILL_ROUNDS:-400} ./test_reconcile --gtest_filter='ClearingKill.*'
	@cd $(BUILD)/tests && VARNHOLT_KILL_ROUNDS=$${VARNHOLT_KILL_ROUNDS:-400} ./test_tools --gtest_filter='FilingKill.*'
	@cd $(BUILD)/tests && VARNHOLT_DISK_LIMITS=sweep ./test_e2e --gtest_filter='Steps/FullDisk.*:Limits/FullDiskAtOpening.*'

# The whole suite built with AddressSanitizer and UndefinedBehaviorSanitizer in its own folder.
# Any report fails: the tests' own processes abort, and the screen tests read the reports of
# the programs they run from the log files named by log_path (tests/e2e/README.md).
SANITIZE_ENV := ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1:check_initialization_order=1:verify_asan_link_order=0 \
                LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan-suppressions.txt:print_suppressions=0 \
                UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
                VARNHOLT_E2E_TIMEOUT_SCALE=4
test-sanitize: deps
	@cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARNHOLT_SANITIZE=ON >/dev/null
	@cmake --build build-asan -j $(JOBS)
	@cd build-asan && $(SANITIZE_ENV) ctest --output-on-failure -j $(JOBS) --timeout 1800

# The program killed while entries are typed on its screens, a few hundred times
# (docs/reliability.md).
test-typing-kill: build
	@cd $(BUILD)/tests && VARNHOLT_KILL_ROUNDS=$${VARNHOLT_KILL_ROUNDS:-300} ./test_e2e --gtest_filter='TypingKill.*'

# Key storms on every screen and report, several seeds of many keys (docs/reliability.md).
test-storm: build
	@cd $(BUILD)/tests && VARNHOLT_STORM_SEEDS=$${VARNHOLT_STORM_SEEDS:-6} VARNHOLT_STORM_KEYS=$${VARNHOLT_STORM_KEYS:-20000} ./test_e2e --gtest_filter='KeyStorm.*'

# The pictures of docs/user-guide.md captured again from the programs (make test checks them).
guide: build
	@$(BUILD)/tests/guide-pictures docs/user-guide.md

bench: build
	@scripts/run-bench $(BUILD)

fuzz:
	@scripts/install-deps --fuzz
	@cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 -DVARNHOLT_FUZZ=ON >/dev/null
	@cmake --build build-fuzz -j $(JOBS) --target fuzz-targets
	@scripts/run-fuzz build-fuzz

clean:
	rm -rf $(BUILD) build-fuzz build-asan build-clang
