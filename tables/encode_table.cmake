# cmake -DPROTOC=... -DPROTO_DIR=... -DSCHEMA=... -DRECORD=... -DIN=... -DOUT=... -P encode_table.cmake
# Encodes one protobuf text file to its binary form; a source that does not
# parse fails the build with protoc's message, and leaves no output behind.
execute_process(
  COMMAND ${PROTOC} --encode=${RECORD} --proto_path=${PROTO_DIR} ${SCHEMA}
  INPUT_FILE ${IN}
  OUTPUT_FILE ${OUT}.tmp
  ERROR_VARIABLE errors
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE ${OUT}.tmp)
  message(FATAL_ERROR "${IN}: cannot encode as ${RECORD}:\n${errors}")
endif()
file(RENAME ${OUT}.tmp ${OUT})
