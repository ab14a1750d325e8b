# Entry points: `make run` builds and starts the configurator, `make test`
# builds and runs every test. VARIANT selects the product (default 13).
VARIANT ?= 13
BUILD ?= build
GENERATOR := Ninja

.PHONY: deps configure build run test bench san-configure sanitize fuzz screenshots clean

deps:
	@bash scripts/setup-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVIREON_VARIANT=$(VARIANT) >/dev/null

build: configure
	@cmake --build $(BUILD) --parallel

run: build
	$(BUILD)/bin/vireon

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel 2

# Renders the windows shown in the README into docs/screenshots.
screenshots: configure
	@cmake --build $(BUILD) --target screenshots
	$(BUILD)/bin/screenshots docs/screenshots

bench: build
	@for b in $(BUILD)/bin/bench_*; do echo "== $$b"; $$b; done

# The sanitizer build (clang; ASan, UBSan and LeakSanitizer, findings fatal)
# lives in $(SAN_BUILD). It also holds the libFuzzer programs of fuzz/.
SAN_BUILD ?= build-sanitize

san-configure:
	@bash scripts/setup-deps.sh sanitizers
	@CXX=clang++ cmake -S . -B $(SAN_BUILD) -G $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVIREON_FUZZ=ON >/dev/null

# LeakSanitizer stops the world through ptrace; where the machine forbids
# that (some containers), leak checks are switched off with a warning and
# ASan and UBSan still run. Prints 1 when leak checks can run, else 0.
LSAN_WORKS = $$(if ASAN_OPTIONS=detect_leaks=1 $(SAN_BUILD)/bin/vireon-cli --help 2>&1 >/dev/null \
  | grep -qE 'LeakSanitizer (has encountered a fatal error|does not work under ptrace)'; then \
  echo "warning: LeakSanitizer cannot run on this machine; leak checks are off" >&2; echo 0; else echo 1; fi)

# The domain and vireon-cli tests under the sanitizers.
sanitize: san-configure
	@cmake --build $(SAN_BUILD) --parallel --target domain_tests
	leaks=$(LSAN_WORKS) && cd $(SAN_BUILD) && ASAN_OPTIONS=detect_leaks=$$leaks:strict_string_checks=1 \
	  UBSAN_OPTIONS=print_stacktrace=1 ctest -L domain --output-on-failure --parallel 2

# Builds the fuzz programs and runs each for FUZZ_SECONDS from its seed
# folder; stops at the first finding, whose input is left in
# $(SAN_BUILD)/findings.
FUZZ_SECONDS ?= 60
FUZZ_TARGETS = $(patsubst fuzz/%.cpp,%,$(wildcard fuzz/*.cpp))
# The readers of XML and text files also get inputs of a few megabytes.
# Those that check, compile or import whole folders and exports get inputs of
# up to 64 KB, language files up to 256 KB: every structure they read (rows
# beyond a table's capacity, nested ranges, every file of a product, every
# text in UTF-16) fits in that, while inputs of megabytes would spend the run
# in a few slow executions; reading files up to the size limits themselves is
# the work of bench_reader_limits. The programs refuse larger inputs
# themselves, so that a run without these options keeps its rate too.
FUZZ_LARGE = settings_file update_plan
FUZZ_MEDIUM = config_files compile_folder ga_export
FUZZ_TEXT = language_file

fuzz: san-configure
	@cmake --build $(SAN_BUILD) --parallel --target vireon-cli $(addprefix fuzz_,$(FUZZ_TARGETS))
	@mkdir -p $(SAN_BUILD)/findings
	@set -e; leaks=$(LSAN_WORKS); for t in $(FUZZ_TARGETS); do \
	  work=$(SAN_BUILD)/corpus/$$t; mkdir -p $$work; \
	  seeds=; [ -d fuzz/corpus/$$t ] && seeds=fuzz/corpus/$$t; \
	  len=; case " $(FUZZ_LARGE) " in *" $$t "*) len=-max_len=4194304;; esac; \
	  case " $(FUZZ_MEDIUM) " in *" $$t "*) len=-max_len=65536;; esac; \
	  case " $(FUZZ_TEXT) " in *" $$t "*) len=-max_len=262144;; esac; \
	  start=$$(date +%s); \
	  $(SAN_BUILD)/bin/fuzz_$$t -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 -detect_leaks=$$leaks $$len \
	    -artifact_prefix=$(SAN_BUILD)/findings/$$t- $$work $$seeds >$(SAN_BUILD)/fuzz_$$t.log 2>&1 \
	    || { tail -n 60 $(SAN_BUILD)/fuzz_$$t.log; echo "fuzz_$$t: FINDING, see $(SAN_BUILD)/findings"; exit 1; }; \
	  echo "fuzz_$$t: $$(grep -o 'stat::number_of_executed_units: [0-9]*' $(SAN_BUILD)/fuzz_$$t.log | grep -o '[0-9]*$$') runs, no finding ($$(( $$(date +%s) - start )) s)"; \
	done

clean:
	rm -rf $(BUILD)
