# make [-j] [EXE=NAME] [CXX=COMPILER]: the release engine, built by the project's CMake build (the release
# preset, without the tests) with the compiler CXX (g++ unless it says otherwise), as the program NAME in
# this folder (zephalin unless EXE says otherwise) or where EXE's path puts it. Testing frameworks that
# build an engine from its repository and bench it (NAME bench) build it this way.
EXE ?= zephalin
export EXE CXX
# The build runs its own make under this one's job slots; this make's variables are not its.
MAKEOVERRIDES :=

.PHONY: all
all:
	+@sh tools/make_engine.sh
