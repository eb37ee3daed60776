# Runs the layout check on faulty_tree/, a small tree with one fault of each kind, and asserts
# that it fails naming each fault and passes none of the includes that follow the order.
#
#   cmake -DCHECK=QlmLayoutCheck.cmake -DTREE=faulty_tree -P check_finds_faults.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/QlmExpectFaults.cmake)
execute_process(COMMAND ${CMAKE_COMMAND} -DLAYOUT=${TREE}/layout.txt -DFLOORS=${TREE}/floors.txt -DSOURCE_DIR=${TREE}
                        -P ${CHECK}
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(wanted
    "loop_a links itself through a cycle"
    "loop_b links itself through a cycle"
    "stray lies in low/ but does not stand on low"
    "src/low/down.hpp (low) includes high/up.hpp of high, which low does not stand on"
    "src/high/up.hpp (high) includes high/inner/deep.hpp of inner, which high does not stand on"
    # an include is judged by the file it reaches, however it is spelled
    "src/low/relative.hpp (low) includes high/up.hpp of high, which low does not stand on"
    "src/low/angled.hpp (low) includes high/up.hpp of high, which low does not stand on"
    "src/high/beside.hpp (high) includes high/inner/deep.hpp of inner, which high does not stand on"
    # a link runs only down the floors, so adding one cannot make an upward include fine
    "climber (floor bottom) links high (floor top), which is not below it"
    "loop_a (floor bottom) links loop_b (floor bottom), which is not below it"
    "unplaced stands on no floor of the floor list"
    "the floor list names ghost, which is no library"
    # inside a library with a floor list of its own, the same order holds between its sub-folders
    "src/house/ground/base.hpp (house/ground) includes house/upper/room.hpp of house/upper, which is not below it inside house/"
    "src/house/upper/room.hpp (house/upper) includes house/front.hpp of house/., which is not below it inside house/"
    "house/loose stands on no floor of src/house/floors.txt"
    "src/house/floors.txt names attic, which holds no source of house")
# Including your own library, one below, or one below through another is in order.
set(fine "down.hpp (low) includes low/" "(inner) includes" "(climber) includes" "src/low/beside.hpp" "links low"
         "(house/upper) includes house/ground" "(house/.) includes")
set(said "${out}${err}")
qlm_expect_faults(WHAT "The layout check" RESULT ${result} OUTPUT_VARIABLE said WANTED ${wanted} FINE ${fine})
