# Entry points: make deps (install the build packages, apt-get), make test (build and run every
# test, normal and sanitized), make demo (print the sample book), make install (PREFIX, DESTDIR) and
# make package (the .deb): these two build without the tests and never install packages.
PACKAGES := g++ cmake make pkg-config ccache libsqlite3-dev libcairo2-dev libpango1.0-dev \
            nlohmann-json3-dev libfmt-dev libcli11-dev libgtest-dev libgmock-dev libbenchmark-dev \
            fonts-dejavu-core fonts-dejavu-extra poppler-utils qpdf dpkg-dev file libcpp-httplib-dev chromium \
            chromium-driver python3-selenium time clang-14 libclang-rt-14-dev libpq-dev postgresql \
            libqpdf-dev lintian libharfbuzz-dev libdeflate-dev zlib1g-dev libfreetype-dev \
            icc-profiles-free libssl-dev libsodium-dev openssl libpugixml-dev libzip-dev
JOBS ?= $(shell nproc)
LAUNCHER := $(if $(shell command -v ccache),-DCMAKE_CXX_COMPILER_LAUNCHER=ccache,)

# The tests run against a throw-away PostgreSQL cluster of their own as well as SQLite; the script
# stops and removes it whatever the outcome, and fails when it cannot start one.
PG_CLUSTER := bash tests/postgres/pg_cluster.sh
PG_TESTS := "^(db|app)\\."

.PHONY: all deps build build-asan build-release build-fuzz test test-normal test-asan test-fuzz \
        test-fuzz-short \
        test-postgres demo bench bench-postgres install package clean

all: build

deps:
	@missing=""; for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'install ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "installing:$$missing"; \
	  if [ "$$(id -u)" -eq 0 ]; then SUDO=""; else SUDO=sudo; fi; \
	  $$SUDO apt-get update && DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y $$missing; \
	fi

build/CMakeCache.txt: | deps
	cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLIVRO_WERROR=ON $(LAUNCHER)

build-asan/CMakeCache.txt: | deps
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DLIVRO_SANITIZE=ON -DLIVRO_WERROR=ON $(LAUNCHER)

# Fuzz targets: clang's libFuzzer; each runs on its corpus in tests/fuzz/corpus/. `make test` gives
# each FUZZ_SHORT_SECONDS (test-fuzz-short); `make test-fuzz` is the long run, FUZZ_SECONDS each.
FUZZ_TARGETS := $(patsubst tests/fuzz/%.cpp,%,$(wildcard tests/fuzz/*_fuzz.cpp))
FUZZ_SHORT_SECONDS ?= 20
FUZZ_SECONDS ?= 600

build-fuzz/CMakeCache.txt: | deps
	cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++-14 \
	  -DLIVRO_FUZZ=ON $(LAUNCHER)

build: deps build/CMakeCache.txt
	cmake --build build -j $(JOBS)

build-asan: deps build-asan/CMakeCache.txt
	cmake --build build-asan -j $(JOBS)

build-fuzz: deps build-fuzz/CMakeCache.txt
	cmake --build build-fuzz -j $(JOBS) --target $(FUZZ_TARGETS)

test-normal: build
	$(PG_CLUSTER) sh -c 'cd build && LIVRO_REQUIRE_PG=1 ctest --output-on-failure -j $(JOBS)'

test-asan: build-asan
	$(PG_CLUSTER) sh -c 'cd build-asan && LIVRO_REQUIRE_PG=1 ASAN_OPTIONS=detect_leaks=1 \
	  UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)'

# The database-layer and end-to-end tests on PostgreSQL (and SQLite), for developers.
test-postgres: build
	$(PG_CLUSTER) sh -c 'cd build && LIVRO_REQUIRE_PG=1 ctest --output-on-failure -j $(JOBS) -R $(PG_TESTS)'

test-fuzz-short: build-fuzz
	tests/fuzz/run_fuzz.sh build-fuzz $(FUZZ_SHORT_SECONDS) $(FUZZ_TARGETS)

test-fuzz: build-fuzz
	tests/fuzz/run_fuzz.sh build-fuzz $(FUZZ_SECONDS) $(FUZZ_TARGETS)

test: test-normal test-asan test-fuzz-short

demo: build
	bash app/demo.sh build out

bench: build
	cmake --build build -j $(JOBS) --target $$(cd bench && ls *_bench.cpp | sed 's/\.cpp$$//')
	for b in $$(cd bench && ls *_bench.cpp | sed 's/\.cpp$$//'); do ./build/bin/$$b; done

# The year of 200 establishments from SQLite and from PostgreSQL (a throw-away cluster).
bench-postgres: build
	cmake --build build -j $(JOBS) --target backend_bench
	$(PG_CLUSTER) ./build/bin/backend_bench 200

# The shipped program: optimized, without tests, stripped on install.
build-release:
	cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DLIVRO_BUILD_TESTS=OFF -DLIVRO_WERROR=ON \
	  -DCMAKE_INSTALL_PREFIX=/usr $(LAUNCHER)
	cmake --build build-release -j $(JOBS)

install: build-release
	DESTDIR="$(DESTDIR)" cmake --install build-release --prefix $(or $(PREFIX),/usr/local) --strip

package: build-release
	cd build-release && cpack

clean:
	rm -rf build build-asan build-bench build-release build-fuzz out
