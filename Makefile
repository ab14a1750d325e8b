# Entry points: `make run` builds and starts the configurator, `make test`
# builds and runs every test. VARIANT selects the product (default 13).
VARIANT ?= 13
BUILD ?= build
GENERATOR := Ninja

.PHONY: deps configure build run test bench screenshots clean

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

clean:
	rm -rf $(BUILD)
