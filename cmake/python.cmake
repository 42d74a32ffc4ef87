# PIXELPREP_PYTHON: the Python 3 that runs the Python tests. The first
# interpreter that imports numpy wins: every python3 on PATH in order, then
# the system's. A python3 early on PATH (pyenv, a virtual environment) often
# lacks numpy while /usr/bin/python3 has Debian's python3-numpy. With none,
# the first python3 found runs the tests and the numpy ones report Skipped
# (a failure under CI=true).
include_guard(GLOBAL)

if(NOT PIXELPREP_PYTHON)
  set(_pixelprep_candidates)
  string(REPLACE ":" ";" _pixelprep_path "$ENV{PATH}")
  foreach(dir IN LISTS _pixelprep_path)
    if(dir)
      list(APPEND _pixelprep_candidates "${dir}/python3")
    endif()
  endforeach()
  list(APPEND _pixelprep_candidates /usr/bin/python3 /usr/local/bin/python3)
  set(_pixelprep_chosen "")
  foreach(candidate IN LISTS _pixelprep_candidates)
    if(NOT EXISTS "${candidate}" OR IS_DIRECTORY "${candidate}")
      continue()
    endif()
    execute_process(COMMAND "${candidate}" -c "import numpy"
                    RESULT_VARIABLE _pixelprep_no_numpy OUTPUT_QUIET ERROR_QUIET)
    if(_pixelprep_no_numpy EQUAL 0)
      set(_pixelprep_chosen "${candidate}")
      break()
    elseif(NOT _pixelprep_chosen AND _pixelprep_no_numpy EQUAL 1)
      set(_pixelprep_chosen "${candidate}")  # runs, but without numpy
    endif()
  endforeach()
  set(PIXELPREP_PYTHON "${_pixelprep_chosen}" CACHE FILEPATH
      "Python 3 for the Python tests (the first one with numpy)")
endif()
if(PIXELPREP_PYTHON)
  message(STATUS "Python tests use ${PIXELPREP_PYTHON}")
else()
  message(WARNING "no python3 found: the Python tests are not registered")
endif()
