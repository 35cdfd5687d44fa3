-- Drives a headless Ardour session holding Audio-Kalvorin on one track, for preset-load-check.sh.
--
--   ardour7-lua kalvorin-session.lua create  DIR NAME
--   ardour7-lua kalvorin-session.lua save    DIR NAME LABEL
--   ardour7-lua kalvorin-session.lua load    DIR NAME LABEL MONITOR
--
-- Every mode ends by saving the session, so the shell side reads the plug-in's state and
-- Ardour's parameter values from the session file, and prints "DONE" last: a run that stops
-- short of it crashed, hung or failed.

local mode, dir, name, label, monitor = arg[1], arg[2], arg[3], arg[4], tonumber(arg[5])

local function kalvorin(s)
	local proc = s:route_by_name("T"):nth_plugin(0)
	assert(not proc:isnil(), "the track has no plug-in")
	return proc:to_insert(), proc:to_insert():plugin(0)
end

local function save(s)
	s:save_state("", false, false, false, false, false)
	close_session()
	print("DONE")
end

if mode == "create" then
	local s = assert(create_session(dir, name, 48000), "cannot create the session")
	local track = s:new_audio_track(2, 2, nil, 1, "T", ARDOUR.PresentationInfo.max_order,
	                                ARDOUR.TrackMode.Normal, true):front()
	local proc = ARDOUR.LuaAPI.new_plugin(s, "Audio-Kalvorin", ARDOUR.PluginType.VST3, "")
	assert(not proc:isnil(), "Ardour does not know Audio-Kalvorin (scan?)")
	assert(track:add_processor_by_index(proc, 0, nil, true) == 0, "cannot add the plug-in")
	save(s)
	return
end

local s = assert(load_session(dir, name), "cannot load the session")
local insert, plugin = kalvorin(s)

if mode == "save" then
	local record = plugin:save_preset(label)
	assert(record and record.valid, "save_preset failed")
	print("saved preset " .. record.uri)
	save(s)
elseif mode == "load" then
	-- Ardour hands the parameter values it restored from the session to the plug-in's
	-- controller only when it next reads them. Read them first, as a GUI showing them would:
	-- left pending, the first read after the preset load would put the project's values back.
	for i = 0, plugin:parameter_count() - 1 do
		if plugin:parameter_is_control(i) and plugin:parameter_is_input(i) then
			ARDOUR.LuaAPI.get_plugin_insert_param(insert, i, true)
		end
	end
	-- Found the way a user finds it: through Ardour's own list of the plug-in's presets.
	local record = plugin:preset_by_label(label)
	print("listed by Ardour: " .. tostring(record ~= nil))
	if record then
		io.stdout:flush() -- a hang inside load_preset must not swallow what came before
		print("load_preset returned: " .. tostring(plugin:load_preset(record)))
	end
	-- The plug-in may tell Ardour about the new parameter value a little later: give it time
	-- to arrive before the session is saved.
	for _ = 1, 30 do
		if ARDOUR.LuaAPI.get_plugin_insert_param(insert, 0, true) == monitor then break end
		ARDOUR.LuaAPI.usleep(100000)
	end
	ARDOUR.LuaAPI.usleep(200000)
	save(s)
else
	error("unknown mode " .. tostring(mode))
end
