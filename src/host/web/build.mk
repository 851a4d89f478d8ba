# The browser build, run by scripts/web-build.sh in build-web/: the game, the platform, the
# player's folder and the hosts compiled with em++, linked with ASYNCIFY into tesselimbra.js and
# tesselimbra.wasm, the bundled pictures packed beside them. ROOT is the source tree.
ROOT ?= ..
OUT ?= .
CXX = em++
HOSTCXX ?= g++
OPT ?= -Oz -flto
FONT8 ?= /usr/share/consolefonts/Uni2-VGA8.psf.gz
FONT14 ?= /usr/share/consolefonts/Uni2-VGA14.psf.gz

CXXFLAGS = -std=c++20 $(OPT) -fexceptions -Wall -Wextra -Wpedantic -Werror -I$(ROOT)/src -MMD -MP
# As in the native build: the platform and the game see forbidden.h first.
WALLED = -include $(ROOT)/src/platform/forbidden.h

PLATFORM = $(wildcard $(ROOT)/src/platform/*.cpp $(ROOT)/src/platform/hosting/*.cpp $(ROOT)/src/platform/plain/*.cpp)
# The rooms that make the host's file calls.
FILE_SERVICES = $(wildcard $(ROOT)/src/platform/files/*.cpp) $(ROOT)/src/platform/plain/atomic_file.cpp
GAME = $(wildcard $(ROOT)/src/shell/*.cpp $(ROOT)/src/mouse/*.cpp $(ROOT)/src/puzzle/*.cpp \
                  $(ROOT)/src/picture/*.cpp $(ROOT)/src/files/*.cpp $(ROOT)/src/keeper/*.cpp $(ROOT)/src/main/*.cpp)
HOSTS = $(ROOT)/src/app/player_folder.cpp $(ROOT)/src/host/headless/headless_host.cpp \
        $(addprefix $(ROOT)/src/host/common/,replay.cpp replay_file.cpp printable.cpp stop_signals.cpp pacing.cpp code_page.cpp) \
        $(wildcard $(ROOT)/src/host/web/*.cpp) $(ROOT)/src/host/web/zlib/crc32.cpp

obj = $(patsubst $(ROOT)/%.cpp,$(OUT)/obj/%.o,$(1))
OBJECTS = $(call obj,$(sort $(PLATFORM) $(FILE_SERVICES)) $(GAME) $(HOSTS)) $(OUT)/obj/glyphs.o

LDFLAGS = $(OPT) -fexceptions -sMALLOC=emmalloc -sSUPPORT_LONGJMP=0 -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536 -sINVOKE_RUN=0 -sEXIT_RUNTIME=1 \
          -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=16777216 -sTOTAL_STACK=1048576 -sENVIRONMENT=web \
          -sFORCE_FILESYSTEM=1 -lidbfs.js -sEXPORTED_RUNTIME_METHODS=FS,callMain \
          --pre-js $(ROOT)/src/host/web/web_glue.js --js-library $(ROOT)/src/host/web/web_sync.js \
          $(foreach p,$(wildcard $(ROOT)/pictures/*.PCX) $(ROOT)/pictures/CREDITS,--preload-file $(p)@/bundled/$(notdir $(p)))

all: $(OUT)/site/tesselimbra.js

$(OUT)/site/tesselimbra.js: $(OBJECTS) $(ROOT)/src/host/web/web_glue.js $(ROOT)/src/host/web/web_sync.js $(wildcard $(ROOT)/pictures/*)
	@mkdir -p $(OUT)/site
	$(CXX) $(OBJECTS) $(LDFLAGS) -o $@

$(call obj,$(filter-out $(FILE_SERVICES),$(PLATFORM))): EXTRA = $(WALLED)
$(call obj,$(FILE_SERVICES)): EXTRA = $(WALLED) -DTESSELIMBRA_FILE_SERVICES
$(call obj,$(GAME)): EXTRA = $(WALLED) -I$(ROOT)/src/host/web/zlib
$(OUT)/obj/src/app/player_folder.o: EXTRA = -DTESSELIMBRA_DATA_FROM_BIN='"../share/tesselimbra"' \
                                            -DTESSELIMBRA_SOURCE_PICTURES='"/bundled"'

$(OUT)/obj/%.o: $(ROOT)/%.cpp
	@mkdir -p $(dir $@)
	$(CXX) $(CXXFLAGS) $(EXTRA) -c $< -o $@

# The glyph tables, made by the native font converter as in the native build.
$(OUT)/fontgen: $(ROOT)/tools/fontgen.cpp
	$(HOSTCXX) -std=c++20 -O2 $< -o $@ -lz
$(OUT)/generated/glyphs.cpp: $(OUT)/fontgen $(FONT8) $(FONT14)
	@mkdir -p $(dir $@)
	$(OUT)/fontgen $(FONT8) $(FONT14) $@
$(OUT)/obj/glyphs.o: $(OUT)/generated/glyphs.cpp
	@mkdir -p $(dir $@)
	$(CXX) $(CXXFLAGS) -c $< -o $@

-include $(OBJECTS:.o=.d)
.PHONY: all
