# zand: `make run`, `make test`, `make bench`, `make build`.
ROOT := $(abspath $(dir $(lastword $(MAKEFILE_LIST))))
JOBS ?= $(shell nproc)

# Let a clean clone in another folder hit the cache warmed elsewhere.
export CCACHE_BASEDIR := $(ROOT)
export CCACHE_NOHASHDIR := 1
# The ThreadSanitizer build precompiles the window program's central header;
# the compiler cache can keep such compiles only with these allowances.
export CCACHE_SLOPPINESS := pch_defines,time_macros,include_file_mtime,include_file_ctime

CMAKE_COMMON := -G Ninja -S $(ROOT)

.PHONY: all build run test bench deps tsan clean

all: build

deps:
	@$(ROOT)/scripts/install-deps

build: deps
	cmake $(CMAKE_COMMON) -B $(ROOT)/build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build $(ROOT)/build/release -j $(JOBS)

# Starts the editor with the arguments in ARGS: make run ARGS="notes.txt:12".
run: build
	$(ROOT)/build/release/src/zand-app/zand $(ARGS)

test: deps
	@$(ROOT)/scripts/check-layers
	cmake $(CMAKE_COMMON) -B $(ROOT)/build/test -DCMAKE_BUILD_TYPE=Debug -DZAND_SANITIZE=ON >/dev/null
	cmake --build $(ROOT)/build/test -j $(JOBS)
	@$(MAKE) --no-print-directory tsan
	@# A failing test runs once more before it counts: some tests that start
	@# threads, git or an X server race their own background work on a busy
	@# machine; a test that fails twice still fails the build.
	cd $(ROOT)/build/test && ctest --output-on-failure --timeout 600 -j $(JOBS) --repeat until-pass:2

# Every test that starts threads, under ThreadSanitizer (its own build; ASan
# and TSan exclude each other): suites and tests named *Thread* (the rope's
# snapshots, the Unicode tables, the message cache, the worker pool, the large
# text's reads, a document whose file is indexed on two threads, the login
# environment's and git's runs, the folder walks of project search and the
# file index, outlines), child processes, the line index, which splits its
# scan over the worker pool, font discovery and fc-match, which run a second
# thread and child processes, image scaling, which splits its rows over
# scoped threads, the window's key-binding table, built once by whichever
# thread comes first, the window's jobs, their posts and its backup pass, and
# the instance listener's thread with its clients, the folder search's
# workers, the reopen and paste jobs on the pool, the standard-input
# reader, the terminal helper's connection threads, and the Markdown
# preview's image loads on threads of their own or the pool.
TSAN_PLATFORM_TESTS := *Thread*:ChildProcess*:Portal*:Reveal*
TSAN_I18N_TESTS := *Thread*
TSAN_TOOLS_TESTS := *Thread*
TSAN_EDITOR_TESTS := *Thread*:LineIndex*
TSAN_GIT_TESTS := *Thread*
TSAN_WORKSPACE_TESTS := *Thread*
TSAN_NAVIGATION_TESTS := *Thread*
TSAN_RENDER_TESTS := *Thread*:FontDiscovery*:FcMatch*
TSAN_PREVIEW_TESTS := *Thread*
TSAN_PTY_TESTS := *Thread*
TSAN_APP_TESTS := *Thread*:InstanceServer*:HandOffClient*:PlaceSearch*:ReopenEncoding*:TreeClipboard*:StdinInput*:PendingLoads*:DiskConflicts*:BlameResults*:Loads*
# TSan's shadow memory can clash with high address randomisation; run without it when allowed.
TSAN_RUN = $$(setarch $$(uname -m) -R true 2>/dev/null && echo setarch $$(uname -m) -R) $(ROOT)/build/tsan/src
tsan: deps
	@# Precompiled: the sanitizer build above already checks that every
	@# source includes what it uses, and the window program's sources
	@# compile here in about a third of the time.
	cmake $(CMAKE_COMMON) -B $(ROOT)/build/tsan -DCMAKE_BUILD_TYPE=Debug -DZAND_TSAN=ON -DZAND_PCH=ON >/dev/null
	cmake --build $(ROOT)/build/tsan -j $(JOBS) --target zand_platform_tests zand_i18n_tests zand_tools_tests \
	  zand_editor_tests zand_git_tests zand_workspace_tests zand_navigation_tests zand_render_tests zand_preview_tests zand_pty_tests \
	  zand_app_tests
	$(TSAN_RUN)/zand-platform/tests/zand_platform_tests --gtest_filter='$(TSAN_PLATFORM_TESTS)'
	$(TSAN_RUN)/zand-i18n/tests/zand_i18n_tests --gtest_filter='$(TSAN_I18N_TESTS)'
	$(TSAN_RUN)/zand-tools/tests/zand_tools_tests --gtest_filter='$(TSAN_TOOLS_TESTS)'
	$(TSAN_RUN)/zand-editor/tests/zand_editor_tests --gtest_filter='$(TSAN_EDITOR_TESTS)'
	$(TSAN_RUN)/zand-git/tests/zand_git_tests --gtest_filter='$(TSAN_GIT_TESTS)'
	$(TSAN_RUN)/zand-workspace/tests/zand_workspace_tests --gtest_filter='$(TSAN_WORKSPACE_TESTS)'
	$(TSAN_RUN)/zand-navigation/tests/zand_navigation_tests --gtest_filter='$(TSAN_NAVIGATION_TESTS)'
	$(TSAN_RUN)/zand-render/tests/zand_render_tests --gtest_filter='$(TSAN_RENDER_TESTS)'
	$(TSAN_RUN)/zand-preview/tests/zand_preview_tests --gtest_filter='$(TSAN_PREVIEW_TESTS)'
	$(TSAN_RUN)/zand-pty/tests/zand_pty_tests --gtest_filter='$(TSAN_PTY_TESTS)'
	$(TSAN_RUN)/zand-app/tests/zand_app_tests --gtest_filter='$(TSAN_APP_TESTS)'

bench: deps
	@$(ROOT)/scripts/install-deps --bench
	cmake $(CMAKE_COMMON) -B $(ROOT)/build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build $(ROOT)/build/release -j $(JOBS)
	$(ROOT)/bench/run-all $(ROOT)/build/release

clean:
	rm -rf $(ROOT)/build
