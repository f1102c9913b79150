-- txt2pcx.lua: a pandoc filter that draws every code block of the class txt2pcx
-- (```txt2pcx) as a picture, through the txt2pcx program (on PATH, or $TXT2PCX).
--
--   ```{.txt2pcx def="square" invert="true" format="png" alt="The network"}
--
-- def= a shipped definition file's name (beside the program), or a path with a '/'
-- (relative to the working directory); invert=true draws white on black; format=png|svg;
-- alt= the text alternative (default: the block's first line), when given the picture's
-- title too; paper=, ink=, scheme= the program's --paper=, --ink=, --scheme= (metadata
-- txt2pcx-paper, txt2pcx-ink, txt2pcx-scheme give them to every block). For a page that
-- follows the reader's dark mode: scheme="auto" (SVG; a PNG keeps the plain colours), or
-- ink="currentColor" for an SVG placed inline. The pictures go to
-- txt2pcx-images/ (the metadata field txt2pcx-dir changes it), each named by a hash of
-- what makes it, so an unchanged diagram is not drawn again. A diagram the program
-- refuses stays a code block, with a warning on standard error.

-- HTML outputs take SVG by default, which stays sharp at every zoom; false draws PNG
-- everywhere (for a txt2pcx older than its SVG writer).
local SVG_FOR_HTML = true

local picture_dir = "txt2pcx-images"

local function default_format()
  if SVG_FOR_HTML and FORMAT:match("html") then return "svg" end
  return "png"
end

local function readable(path)
  local f = io.open(path, "rb")
  if f then f:close() end
  return f ~= nil
end

local function read_bytes(path, count)
  local f = io.open(path, "rb")
  if not f then return nil end
  local bytes = f:read(count or "a")
  f:close()
  return bytes
end

local function document_name()
  local files = PANDOC_STATE.input_files
  if #files == 0 or (#files == 1 and files[1] == "-") then return "(standard input)" end
  return table.concat(files, ", ")
end

local function warn(block_text, message)
  io.stderr:write(string.format('[WARNING] %s: txt2pcx diagram "%s" not drawn: %s\n',
                                document_name(), block_text:match("^[^\n]*"), message))
end

-- A file that can be run, as a shell takes it from PATH: not a folder, and executable
-- (test(1) asks the system, which knows the permissions).
local function runnable(path)
  if not readable(path) then return false end
  return pcall(pandoc.pipe, "test", {"-f", path}, "") and pcall(pandoc.pipe, "test", {"-x", path}, "")
end

-- The program, found once: its real path (the program looks for its definition
-- files beside its real file, so a link on PATH is followed) and its size, which
-- goes into every picture's name so that another version draws afresh.
local program
local function find_program()
  if program ~= nil then return program end
  program = false
  local path = os.getenv("TXT2PCX")
  if path == nil or path == "" then
    path = nil
    for dir in (os.getenv("PATH") or ""):gmatch("[^:]*") do
      local candidate = pandoc.path.join({dir == "" and "." or dir, "txt2pcx"})
      if runnable(candidate) then path = candidate; break end
    end
  end
  if path == nil or not readable(path) then return program end
  local ok, real = pcall(pandoc.pipe, "readlink", {"-f", "--", path}, "")
  real = ok and real:gsub("\n$", "") or path
  local f = io.open(real, "rb")
  program = {path = real, dir = pandoc.path.directory(real), size = f:seek("end")}
  f:close()
  return program
end

-- The program adds ".def" to a name without any '.'; a bare name lies beside the
-- program; a path is relative to the working directory (joined, not normalized, so
-- that it keeps its '.' and the program adds nothing more).
local function definition_path(prog, def)
  if def == nil then
    local base = pandoc.path.filename(prog.path)
    local stem = base:match("^(.*)%.[^.]*$")
    return pandoc.path.join({prog.dir, (stem or base) .. ".def"})
  end
  if not def:find(".", 1, true) then def = def .. ".def" end
  if not def:find("/", 1, true) then return pandoc.path.join({prog.dir, def}) end
  if pandoc.path.is_absolute(def) then return def end
  return pandoc.path.join({pandoc.system.get_working_directory(), def})
end

local definition_hashes = {}
local function definition_hash(path)
  if definition_hashes[path] == nil then
    local bytes = read_bytes(path)
    definition_hashes[path] = bytes and pandoc.utils.sha1(bytes) or false
  end
  return definition_hashes[path]
end

-- The program's error line is the last line it prints.
local function last_line(output, status)
  local line = ""
  for l in (output or ""):gmatch("[^\r\n]+") do line = l end
  if line ~= "" then return line end
  return "no picture written" .. (status and " (exit status " .. tostring(status) .. ")" or "")
end

local function write_file(path, bytes)
  local f = io.open(path, "wb")
  if not f then return false end
  local ok = f:write(bytes)
  return f:close() and ok ~= nil
end

-- A suffix no other drawing uses, in this run or in another run at the same time.
local run_token, drawings = nil, 0
local function unique_suffix()
  if run_token == nil then
    local noise = read_bytes("/dev/urandom", 16) or ""
    run_token = pandoc.utils.sha1(noise .. tostring({}) .. os.time() .. os.clock()):sub(1, 12)
  end
  drawings = drawings + 1
  return run_token .. "-" .. drawings
end

-- The look's settings for every block (metadata txt2pcx-paper, txt2pcx-ink,
-- txt2pcx-scheme), read by the Meta filter.
local look_settings = {}

-- The program's long options for a block's look, as the Python integrations make them
-- (merged_look): its colours and scheme, else the settings; its alt= as the title,
-- control characters made blanks.
local function look_of(attributes)
  local options = {}
  local scheme = attributes.scheme or look_settings.scheme
  for _, name in ipairs({"paper", "ink", "scheme"}) do
    -- The settings' colours stay out where the scheme is auto, which chooses its own.
    local value = attributes[name]
    if (value == nil or value == "") and (name == "scheme" or scheme ~= "auto") then value = look_settings[name] end
    if value and value ~= "" then table.insert(options, "--" .. name .. "=" .. value) end
  end
  if attributes.alt and attributes.alt ~= "" then
    local title = attributes.alt:gsub("[%z\1-\31\127]", " "):gsub("\194[\128-\159]", " ")
    table.insert(options, "--title=" .. title)
  end
  return options
end

-- What a block asks for: its text, definition file, option, format and picture; or
-- nil and the reason it cannot be drawn.
local function plan_of(block)
  local attributes = block.attributes
  local invert = attributes.invert
  local format = attributes.format and attributes.format:lower() or default_format()
  if invert ~= nil and invert ~= "true" and invert ~= "false" then
    return nil, 'invert= is true or false, not "' .. invert .. '"'
  end
  if format ~= "png" and format ~= "svg" then
    return nil, 'format= is png or svg, not "' .. format .. '"'
  end
  local prog = find_program()
  if not prog then return nil, "the txt2pcx program is not on PATH (or named by $TXT2PCX)" end
  -- The block's text as written, in UTF-8, with a line end after its last line.
  local text = block.text:match("\n$") and block.text or block.text .. "\n"
  local plan = {prog = prog, text = text, def_path = definition_path(prog, attributes.def),
                invert = invert == "true", format = format, name = "", look = look_of(attributes)}
  local def_hash = definition_hash(plan.def_path)
  if def_hash then
    -- What makes the picture; the format is the name's extension. The same key as the
    -- Python integrations', so the names agree (tests/e2e/test_integration_names.py).
    local key = {"txt2pcx picture 1", tostring(prog.size), def_hash, tostring(plan.invert), text}
    if #plan.look > 0 then
      table.insert(key, "look")
      for _, option in ipairs(plan.look) do table.insert(key, option) end
    end
    plan.name = pandoc.utils.sha1(table.concat(key, "\0"))
    plan.picture = pandoc.path.join({picture_dir, plan.name .. "." .. format})
  end
  return plan
end

-- The program's parameters for a plan, drawing into part.
local function parameters_of(plan, text_file, part)
  local parameters = {text_file, part, plan.def_path}
  if plan.invert then table.insert(parameters, "/i") end
  for _, option in ipairs(plan.look) do
    -- A PNG has no scheme and no page colour.
    if plan.format == "svg" or (option ~= "--scheme=auto" and option ~= "--ink=currentColor") then
      table.insert(parameters, option)
    end
  end
  return parameters
end

-- Writes the plan's text under a unique name in the picture folder; returns the names
-- of the text and of the picture to draw, or nil and the reason.
local function start_drawing(plan)
  local stem = pandoc.path.join({picture_dir, (plan.name ~= "" and plan.name or "unnamed") ..
                                 "-" .. unique_suffix()})
  local text_file, part = stem .. ".txt", stem .. "." .. plan.format
  if not write_file(text_file, plan.text) then
    pcall(pandoc.pipe, "mkdir", {"-p", "--", picture_dir}, "")
    if not write_file(text_file, plan.text) then return nil, "cannot write " .. text_file end
  end
  return text_file, part
end

-- Takes the drawn part as the plan's picture (renamed, so that a name in the folder is
-- always a whole picture); returns nil and the reason when there is none to take.
local function finish_drawing(plan, part, output)
  local reason
  if not readable(part) then
    reason = output
  elseif plan.format == "svg" and (read_bytes(part, 1) or "") ~= "<" then
    reason = "this txt2pcx does not write SVG"
  elseif plan.name == "" then
    reason = "cannot read the definition file " .. plan.def_path
  end
  if not reason then
    local renamed, rename_error = os.rename(part, plan.picture)
    if renamed then return plan.picture end
    reason = rename_error
  end
  os.remove(part)
  return nil, reason
end

-- Runs the program on one plan; returns the picture's path, or nil and the reason
-- (the program's own error line where it has one).
local function draw(plan)
  local text_file, part = start_drawing(plan)
  if not text_file then return nil, part end
  local ok, err = pcall(pandoc.pipe, plan.prog.path, parameters_of(plan, text_file, part), "")
  os.remove(text_file)
  local output
  if not ok then
    output = type(err) == "table" and last_line(err.output, err.error_code) or tostring(err)
    -- A run that failed while writing (a full disk) leaves the part it wrote: never a
    -- picture.
    os.remove(part)
  else
    output = last_line(err)
  end
  return finish_drawing(plan, part, output)
end

-- Every diagram to draw is drawn before the blocks are replaced, several at a time:
-- starting a program dominates a drawing, and one start after the other would leave
-- the other processors idle. xargs starts the program with argument lists read as
-- NUL-separated words (no shell); a drawing that fails there is drawn again alone,
-- for its own error line.
local pending, pending_count = {}, 0
-- A whole picture ends with PNG's IEND chunk, or near its end the SVG document's
-- closing tag.
local function whole(bytes, format)
  if format == "png" then return bytes:sub(-12) == "\0\0\0\0IEND\174\66\96\130" end
  return bytes:sub(-16):find("</svg>", 1, true) ~= nil
end

local function note_pending(block)
  if not block.classes:includes("txt2pcx") then return nil end
  local plan = plan_of(block)
  if plan and plan.picture and not pending[plan.picture] and not readable(plan.picture) then
    pending[plan.picture] = plan
    pending_count = pending_count + 1
  end
  return nil
end

local function processors()
  local count = 0
  for line in (read_bytes("/proc/cpuinfo") or ""):gmatch("[^\n]+") do
    if line:match("^processor%s*:") then count = count + 1 end
  end
  return count > 0 and count or 4
end

local function draw_pending()
  if pending_count < 2 then return nil end
  -- Lists of drawings by their number of parameters, which xargs takes as one run each.
  local words = {}
  local started = {}
  for _, plan in pairs(pending) do
    local text_file, part = start_drawing(plan)
    if text_file then
      local parameters = parameters_of(plan, text_file, part)
      for _, word in ipairs(parameters) do
        if word:find("\0", 1, true) then parameters = nil; break end
      end
      if parameters then
        words[#parameters] = words[#parameters] or {}
        for _, word in ipairs(parameters) do table.insert(words[#parameters], word) end
        table.insert(started, {plan = plan, text_file = text_file, part = part})
      else
        os.remove(text_file)
      end
    end
  end
  local workers = tostring(processors())
  for count, list in pairs(words) do
    if #list > 0 then
      pcall(pandoc.pipe, "xargs", {"-0", "-r", "-x", "-n", tostring(count), "-P", workers, "--",
                                   started[1].plan.prog.path}, table.concat(list, "\0") .. "\0")
    end
  end
  -- xargs does not say which run failed: a picture is taken only when it is whole (a
  -- run stopped by a full disk leaves a part without its end).
  for _, drawing in ipairs(started) do
    os.remove(drawing.text_file)
    local bytes = read_bytes(drawing.part)
    if bytes and whole(bytes, drawing.plan.format) then
      finish_drawing(drawing.plan, drawing.part, "")
    else
      os.remove(drawing.part)
    end
  end
  return nil
end

local function code_block(block)
  if not block.classes:includes("txt2pcx") then return nil end
  local plan, reason = plan_of(block)
  local picture
  if plan then
    if plan.picture and readable(plan.picture) then
      picture = plan.picture
    else
      picture, reason = draw(plan)
    end
  end
  if not picture then
    warn(block.text, reason)
    return nil
  end
  local alt = block.attributes.alt or block.text:match("^[^\n]*")
  return pandoc.Para({pandoc.Image({pandoc.Str(alt)}, picture, "",
                                   pandoc.Attr(block.identifier))})
end

return {
  {Meta = function(meta)
    if meta["txt2pcx-dir"] ~= nil then picture_dir = pandoc.utils.stringify(meta["txt2pcx-dir"]) end
    for _, name in ipairs({"paper", "ink", "scheme"}) do
      if meta["txt2pcx-" .. name] ~= nil then look_settings[name] = pandoc.utils.stringify(meta["txt2pcx-" .. name]) end
    end
  end},
  {CodeBlock = note_pending, Pandoc = draw_pending},
  {CodeBlock = code_block},
}
